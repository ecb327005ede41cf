// The one way the program ends on an error: flush the standard streams, do
// what the stop registry holds (logs written out, temporaries removed) and
// exit with the given status. Tests run it in a child process; the fuzz
// build installs a hook that unwinds instead of exiting.
#pragma once

using fatal_hook = void (*)(int status);

// Installs (or, with nullptr, removes) the hook called instead of exit.
void set_fatal_hook(fatal_hook hook);

// Ends the program with status (1 for errors, 2 for the scanner's own).
[[noreturn]] void fatal_exit(int status);
