// The commands of quillet-run's interactive session, in one table: the
// help text of the program and of the session's "help", and the names the
// terminal completes, are all read from it.
#pragma once
#include <string>
#include <vector>

struct session_command {
  const char* name;
  const char* usage;  // the command's words after its name
  const char* what;   // one or more lines, without indentation
  // Whether the words after the name are signal names (completed from the
  // circuit) rather than files or numbers.
  bool takes_signals;
};

const std::vector<session_command>& session_commands();

// The table as "  USAGE   WHAT" lines, WHAT's lines aligned.
std::string session_commands_text();
