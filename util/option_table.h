// A program's options in one table: getopt_long's entries and the option
// lines of its help are both made from it, so the help cannot name an option
// the parser does not take, or leave one out.
#pragma once
#include <getopt.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct described_option {
  const char* name;   // the long name without "--"; nullptr for a short option alone
  int argument;       // no_argument, required_argument or optional_argument
  int code;           // what command_line reports for it (getopt's val)
  const char* label;  // as the help shows it: "--timeout SECONDS", "--help, -h"
  const char* help;   // its lines, '\n' between them, without indentation;
                      // nullptr for one the help describes in its own text
};

// getopt_long's table of the named options, ending with its zero entry.
std::vector<option> getopt_table(std::span<const described_option> options);

// Every option as the help shows it: "  LABEL", then its help from `column`
// on (on the next line when the label reaches that far), each further line
// indented to `column`.
std::string options_help(std::span<const described_option> options, std::size_t column);
