// quillet-peer's loop: each vector line of its input published in the
// block, the simulator's answer waited for and printed as one line.
#pragma once
#include "app/peer/peer_options.h"

// The descriptor of the vectors: the named file, or standard input for none
// or "-". Opened before the block exists, so a bad name leaves nothing
// behind: an unreadable file ends the program with status 1.
int open_vectors(const peer_options& options);

// Answers every vector line of fd in turn, until the end of the input; an
// error or an interrupt ends the program.
void answer_vectors(int fd, const peer_options& options);
