// Where the BLIF scanner is in its text, counted as it matches: lines by
// the line feeds it reads, columns in bytes. Kept apart from the matching
// so that the tokens, the echo to the trace log and the speed of the
// scanner are what they were; each new scanner starts at line 1, column 1.
#pragma once

#include "blif/source_location.h"

// The scanner's actions: a new text, then every match in turn.
void blif_scanner_position_reset();
void blif_scanner_position_advance(const char* text, int length);

// The first byte of the last match (the token just read).
source_location blif_scanner_match_start();
// The byte after the last match (where the end of the text is met).
source_location blif_scanner_position();
