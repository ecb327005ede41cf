// The claims on a shared block, and where its name lives as a file. The
// simulator and the peer each take an advisory lock on their own byte range
// of the object for as long as they serve it, so that a second simulator, or a
// second peer, sees the first and stays out; the block's bytes are untouched.
// Both sides include this header, so the two ranges exist once.
//
// The locks belong to an open file description (F_OFD_SETLK): closing some
// other descriptor of the same object does not drop them, as it would drop a
// process-wide fcntl lock, and two descriptions in one process exclude each
// other as two processes do. The system drops them when the descriptor closes,
// however the process ends, so a killed simulator or peer leaves no claim.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "ioshare/IOshare_block.h"

namespace ioshare {

// The folder where the system keeps POSIX shared-memory objects as files:
// block name "/X" is the file shm_directory + "/X".
inline constexpr char shm_directory[] = "/dev/shm";

inline std::string block_path(const std::string& posix_block_name) {
  return shm_directory + posix_block_name;
}

enum class claimant { simulator, peer };

namespace detail {
// Each side claims the word that it alone writes or owns: the simulator the
// output clock, the peer its lock slot. The ranges are disjoint, so a peer
// and its simulator never exclude each other, and a peer that takes no claim
// still works with one simulator.
inline flock claim_range(claimant who, short type) {
  flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(who == claimant::simulator ? output_clock_offset : lock_slot_offset);
  range.l_len = static_cast<off_t>(word_size);
  return range;
}
}  // namespace detail

// Takes the claim of `who` on the object open for writing on fd; it lasts
// while fd stays open. False when another description holds it (errno EAGAIN
// or EACCES) or the system refuses the lock (errno tells).
inline bool take_claim(int fd, claimant who) {
  flock range = detail::claim_range(who, F_WRLCK);
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// True when another description holds the claim of `who` on the object open
// on fd (for reading is enough).
inline bool claim_held(int fd, claimant who) {
  flock range = detail::claim_range(who, F_WRLCK);
  return fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

// True when errno, after take_claim failed, says that someone else holds it.
inline bool claim_taken_by_another(int error) { return error == EAGAIN || error == EACCES; }

}  // namespace ioshare
