// The sizes past which every reader of the project (the BLIF reader, the
// importer, the vector lines of quillet-run and quillet-peer, the session's
// commands) refuses its input instead of growing without end. Each lies far
// above any real input (the largest benchmark circuits have lines of about
// 12 kB and files of about 13 MB), so that only a word that never ends (a
// link to /dev/zero, a file of one endless line, a pipe that never closes)
// meets them.
#pragma once

#include <cstddef>

// A word: a signal name, a directive, a cover row written without blanks, a
// word of a session command.
constexpr std::size_t input_max_word_bytes = std::size_t{1} << 20;  // 1 MiB

// A line, and (in a circuit) a run of blanks and line ends.
constexpr std::size_t input_max_line_bytes = std::size_t{1} << 24;  // 16 MiB

// A circuit that cannot be read twice (a pipe, a device) is held in memory
// whole while it is read: at most this much of it.
constexpr std::size_t input_max_copy_bytes = std::size_t{1} << 28;  // 256 MiB
