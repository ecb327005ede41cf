// The body of quillet-run: reads and checks the circuit as the window
// program does, then runs the reactions from the initial state and writes
// the output lines, the reaction log and the waveform.
#pragma once

struct run_options;

// The exit status of a run whose reactions went through but printed values
// other than their vector lines expected (1 means the run itself failed).
constexpr int mismatch_status = 3;
// The exit status of a batch run that had reactions and in which every one
// kept its state: nothing was computed (it wins over mismatch_status).
constexpr int all_kept_status = 4;
// The exit status of a batch run with --reset-report whose reactions went
// through, printed what they expected, and left some register unknown at
// the end of the reset.
constexpr int reset_unknown_status = 5;

// Runs everything the options ask for; returns the exit status. The
// reader's and the checks' fatal errors end the program from inside.
int run_headless(const run_options& options);
