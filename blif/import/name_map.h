// The name map written beside an imported circuit, so that a later tool can
// show the circuit in the names of its source. One line per entry, fields
// separated by one blank, a "#" line a comment:
//   OURS ORIGINAL                 a signal of the file, renamed
//   .made OURS                    a signal the importer made (a next state)
//   .bus BASE[HI:LO] OURS...      the bits BASE[HI] down to BASE[LO] of a
//                                 bus, "-" for a bit the circuit lacks;
//                                 BASE[LO:HI] for a vector declared [0:7],
//                                 whose most significant bit is BASE[LO]
//   .uninit OURS                  a register the source gave no initial
//                                 value (quillet-run --init x starts it
//                                 unknown)
//   .clock NAME                   the clock the importer took out, as the
//                                 source named it; in a circuit imported
//                                 --timed, an input that is a clock (one
//                                 line each, in our name)
// Names kept as they were have no line.
#pragma once

#include <string>

#include "blif/import/subset_writer.h"

std::string name_map_text(const subset_text& circuit);
