// The sizes past which the BLIF reader refuses a file instead of growing
// without end. Each lies far above any real circuit (the largest benchmark
// circuits have lines of about 12 kB and files of about 13 MB), so that
// only a word that never ends (a link to /dev/zero, a file of one endless
// line, a pipe that never closes) meets them. The preparse checks the first
// two before the scanner reads anything; the scanner and the grammar hold
// at most one word, or one line of words, at a time.
#pragma once

#include <cstddef>

// A word: a signal name, a directive, a cover row written without blanks.
constexpr std::size_t blif_max_word_bytes = std::size_t{1} << 20;  // 1 MiB

// A line, and a run of blanks and line ends.
constexpr std::size_t blif_max_line_bytes = std::size_t{1} << 24;  // 16 MiB

// A circuit that cannot be read twice (a pipe, a device) is held in memory
// whole while it is read: at most this much of it.
constexpr std::size_t blif_max_copy_bytes = std::size_t{1} << 28;  // 256 MiB
