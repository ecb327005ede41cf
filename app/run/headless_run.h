// The body of quillet-run: reads and checks the circuit as the window
// program does, then runs the reactions from the initial state and writes
// the output lines, the reaction log and the waveform.
#pragma once
#include <istream>
#include <string>

struct run_options;

// Runs everything the options ask for; returns the exit status. The
// reader's and the checks' fatal errors end the program from inside.
int run_headless(const run_options& options);

// The model name of a BLIF text: the word after the first ".model" word
// (a lone backslash is skipped, as the reader's first pass does), or an
// empty string when there is none.
std::string blif_model_name(std::istream& in);
