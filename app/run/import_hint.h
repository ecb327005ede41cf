// The line quillet-run adds after a refused circuit that a synthesis tool
// wrote: such files hold names the reader cannot keep (q[0], $abc$n5, r.q)
// or lines it does not know (.subckt, .gate, .attr), and quillet-import is
// the program that turns them into the BLIF the reader takes.
#pragma once

#include <string>

#include "blif/source_location.h"

// "FILE: note: quillet-import converts ..." when the text of FILE up to the
// refusal's place (the word there whole; its whole line when the place has
// no column) holds a word only quillet-import reads; "" otherwise, and for anything but a
// regular file (a pipe cannot be read twice).
std::string import_hint(const std::string& file, const blif_refusal& refusal);
