# The shared block as a crafted peer of the end-to-end tests creates it:
# three inputs a b c, two outputs y z, clocks at 0, then "peer_ready" in the
# working folder. Returns the descriptor and the mapped block.
import mmap, os, struct


def create(name):
    fd = os.open(name, os.O_CREAT | os.O_EXCL | os.O_RDWR, 0o600)
    os.ftruncate(fd, 4521)
    m = mmap.mmap(fd, 4521)
    struct.pack_into("<5i", m, 0, 0, 0, 0, 3, 2)
    for i, n in enumerate([b"a", b"b", b"c"]): m[420 + 50 * i:420 + 50 * i + len(n)] = n
    for i, n in enumerate([b"y", b"z"]): m[2470 + 50 * i:2470 + 50 * i + len(n)] = n
    open("peer_ready", "w").close()
    return fd, m
