// Storage for many objects of one size, carved from large blocks, with the
// slots freed kept for reuse. One allocation per object would round its size
// up to the allocator's next size class (136 bytes cost 160) and spread the
// objects over the heap; here each costs exactly its size. Blocks go back to
// the system only with the pool. Safe to share between threads.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

template <std::size_t Size, std::size_t Align>
class fixed_size_pool {
  static_assert(Size >= sizeof(void*) && Align >= alignof(void*) && Size % Align == 0);

 public:
  void* allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_ != nullptr) {
      free_slot* s = free_;
      free_ = s->next;
      return s;
    }
    if (used_ == kSlots) {
      blocks_.emplace_back(static_cast<std::byte*>(::operator new(kSlots * Size, std::align_val_t{Align})));
      used_ = 0;
    }
    return blocks_.back().get() + Size * used_++;
  }
  // Takes back a slot given by allocate().
  void release(void* p) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    free_ = new (p) free_slot{free_};
  }

 private:
  // A block of at most 1 MiB: the allocator rounds nothing up.
  static constexpr std::size_t kSlots = (std::size_t{1} << 20) / Size;
  struct free_slot {
    free_slot* next;
  };
  struct block_release {
    void operator()(std::byte* b) const { ::operator delete(b, std::align_val_t{Align}); }
  };
  std::mutex mutex_;
  std::vector<std::unique_ptr<std::byte, block_release>> blocks_;
  std::size_t used_ = kSlots;  // in the last block; full before the first
  free_slot* free_ = nullptr;
};
