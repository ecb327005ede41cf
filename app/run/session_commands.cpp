/*
 * Holds the session's one command table, built once on first use, and lays it out as help text.
 * session_commands_text walks the table in order and pads each name and usage to a fixed column.
 * It then indents every further line of a description to that column, so each description reads as
 * an aligned block.
 */
#include "app/run/session_commands.h"

#include <algorithm>

const std::vector<session_command>& session_commands() {
  // A function-local static is built on the first call only, so the reference returned stays valid
  // for the rest of the program.
  static const std::vector<session_command> commands = {
      {"set", "NAME=V ...",
       "sets inputs (V: 0, 1 or x; NAME may be a pattern,\nsetting every input it matches) and buses of\n"
       "inputs (NAME: base or base[hi:lo]; V: 0x5a,\n0b01011010, 90, -90 or x); nothing is set when\n"
       "any word is refused",
       true},
      {"step", "[N] [quiet]",
       "N reactions (default 1) with the inputs as they\nstand, printing the watched signals after each, or\n"
       "after the last one only with quiet (a reaction\nthat cannot be computed is always printed)",
       false},
      {"init", "",
       "registers back to their initial values, every\nother signal unknown; inputs keep their values",
       false},
      {"show", "PATTERN ...",
       "class and value of every matching signal and bus\n(a bus as one value, in the radix), as --show\n"
       "orders them",
       true},
      {"watch", "PATTERN ...",
       "adds signals and buses to those printed after\neach step, after those already there (at the\n"
       "start: --show's, or the outputs as declared, buses\nas words, 20 at most)",
       true},
      {"unwatch", "PATTERN ...", "removes signals and buses from those printed", true},
      {"find", "PATTERN",
       "the matching names and buses with their class,\nand how many (every name of a signal); a\n"
       "PATTERN may start with i:, o:, r:, n: or l: for\none class, and a name given whole (xv[3],\n"
       "dout[7]) is what it names",
       true},
      {"vcd", "FILE [PATTERN ...]",
       "records a waveform from now on, only what the\npatterns match when given (else as --vcd-signals\n"
       "says); the file is complete at \"vcd off\", at\nanother \"vcd FILE\" and at the end of the session",
       false},
      {"run", "FILE",
       "runs a vector file from the state as it stands,\nprinting the watched signals after each reaction "
       "and\n"
       "checking its expected values (one per watched bit,\nor in a named file one per watched column); the\n"
       "inputs a named file leaves out keep their values;\n"
       "a reaction that differs is reported as \"FILE:LINE:\n"
       "reaction N: ...\", N being the session's number of\n"
       "the reaction, the one its \"reaction N:\" line gave",
       false},
      {"radix", "[hex|bin|dec|sdec]",
       "prints buses in hex, binary, decimal or signed\ndecimal (two's complement) from now on; alone,\n"
       "says which (at the start: --radix)",
       false},
      {"help", "", "the commands", false},
      {"quit", "", "ends the session (as does the end of the input)", false},
  };
  return commands;
}

std::string session_commands_text() {
  // The width of the head before a description starts: its text begins after 21 characters.
  constexpr std::size_t column = 21;
  std::string text;
  for (const auto& c : session_commands()) {
    std::string head = std::string("  ") + c.name;
    // A command without usage (help, quit, init) gets no trailing space after its name.
    if (*c.usage != '\0') head += std::string(" ") + c.usage;
    // A head that would push its text far right gets a line of its own.
    if (head.size() > column) head += "\n" + std::string(column - 1, ' ');
    // Pads to the column, but always leaves at least one space: a head of exactly 21 characters
    // becomes 22, and a 25-character head already broken by the line above ends in 20 spaces plus
    // one, so its text still starts after 21 characters.
    head.resize(std::max(head.size() + 1, column), ' ');
    text += head;
    for (const char* p = c.what; *p != '\0'; ++p) {
      text.push_back(*p);
      // Descriptions hold bare newlines; each one is followed by the column's worth of spaces so
      // the next line aligns under the first.
      if (*p == '\n') text.append(column, ' ');
    }
    // Descriptions carry no final newline, so each entry is ended here.
    text.push_back('\n');
  }
  return text;
}
