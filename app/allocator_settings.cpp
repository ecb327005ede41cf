// Settings of the memory allocator the programs are linked with (jemalloc,
// which reads this variable when it starts). Reading a circuit allocates
// hundreds of thousands of small objects at once: backing the allocator's
// memory with huge pages takes one page fault per 2 MiB instead of one per
// 4 KiB. On a system without transparent huge pages the setting does nothing.
extern "C" {
extern const char* malloc_conf;
}
const char* malloc_conf = "thp:always,metadata_thp:always";
