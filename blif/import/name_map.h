// The name map written beside an imported circuit, so that a later tool can
// show the circuit in the names of its source. One line per entry, fields
// separated by one blank, a "#" line a comment:
//   OURS ORIGINAL                 a signal of the file, renamed
//   .made OURS                    a signal the importer made (a next state)
//   .bus BASE[HI:LO] BIT...       the bits BASE[HI] down to BASE[LO] of a
//                                 vector; BASE[LO:HI] for a vector declared
//                                 [0:7], whose most significant bit is
//                                 BASE[LO]
//   .alias NAME BIT               a one-bit signal of the design named NAME
//   .uninit OURS                  a register the source gave no initial
//                                 value (quillet-run --init x starts it
//                                 unknown)
//   .clock NAME                   the clock the importer took out, as the
//                                 source named it; in a circuit imported
//                                 --timed, an input that is a clock (one
//                                 line each, in our name)
// A BIT is the signal of the circuit that carries it (OURS); or several,
// "OURS,OURS...", that all carry it (the same net under several names, such
// as a register and the output it drives), the one named after the bit
// first; or "0" or "1" for a bit that is a constant (no name starts with a
// digit); or "-" for a bit the circuit lacks. Names kept as they were have
// no rename line. Maps written before ".alias", constants and lists of
// signals existed read the same: each of their bits is one name or "-".
#pragma once

#include <string>
#include <vector>

#include "blif/import/subset_writer.h"

std::string name_map_text(const subset_text& circuit);

// The bits of the design's vectors that no signal of the circuit carries
// (yosys or the importer dropped them as reaching no output, or they are
// left undefined), as "q[3]": they show as unknown. Vectors none of whose
// bits remain are not counted.
std::vector<std::string> design_bits_without_signal(const subset_text& circuit);
