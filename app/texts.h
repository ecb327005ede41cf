// The fixed texts of the command line: version, usage, help.
#pragma once
#include <string>

#include "util/program_text.h"

// The syntax and options, shared by the help text and the parameter error.
std::string usage_text();

// What "-h" shows: the author line, both versions, then the usage.
std::string help_text();

// What "-v" shows: both versions on one line.
std::string version_text();
