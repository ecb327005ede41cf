// The interactive session of quillet-run: commands read one per line
// (from a terminal with editing, or from a script or pipe), answered on
// standard output, over the same reaction driver as the batch run. The commands
// are listed in session_commands.h.
#pragma once

struct run_options;
struct checked_circuit;
class signal_table;

// Runs the session until "quit" or the end of input. Returns the exit
// status: 0, mismatch_status when a "run FILE" saw a reaction differ from
// its expected values, 1 when a waveform could not be completed.
int run_session(const run_options& options, const checked_circuit& circuit, const signal_table& table);
