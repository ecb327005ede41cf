// A program started with standard input, output or error closed would give
// that descriptor to the first file it opens, and its messages or reaction
// lines would land in a waveform or a log. Each program's main calls this
// first, before it opens anything.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (for
// reading on 0, for writing on 1 and 2). When /dev/null cannot be opened
// the program ends with status 1, after a message when standard error is
// open: it could not write anything safely.
void open_closed_standard_descriptors();
