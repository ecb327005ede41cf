// Places in a circuit's text and the reader's refusals located at them,
// for messages in the form editors read (FILE:LINE:COLUMN). The reader's
// own messages say nothing of columns; these are an addition for callers
// that want them.
#pragma once

#include <functional>
#include <string>

// Lines and columns count from 1, columns in bytes (a tab is one); 0 where
// not known (no line: the file as a whole; no column: the line as a whole).
struct source_location {
  int line = 0;
  int column = 0;
};

// Why and where the reader refused a circuit: the message says it in
// words, without the place.
struct blif_refusal {
  source_location where;
  std::string message;
};

// Told each refusal of a circuit that ends the program, after the reader's
// own messages and before the end.
using blif_refusal_handler = std::function<void(const blif_refusal&)>;
