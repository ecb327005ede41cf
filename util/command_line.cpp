#include "util/command_line.h"

#include <cstring>

command_line::command_line(int argc, char** argv, const char* short_options, const option* long_options,
                           bool value_attached)
    // "-": every operand comes back in its place (code 1), so that the first
    // bad argument is the one reported; ":": a missing value is told apart
    // from an unknown option.
    : argc_(argc),
      argv_(argv),
      short_options_(std::string("-:") + short_options),
      long_options_(long_options),
      value_attached_(value_attached) {
  optind = 0;  // a fresh scan, whatever an earlier reader left
  opterr = 0;
}

command_line::item command_line::next() {
  // optind 0 asks getopt_long to start over, from argv[1].
  const int at = optind == 0 ? 1 : optind;
  const int c = getopt_long(argc_, argv_, short_options_.c_str(), long_options_, nullptr);
  if (c == -1) {
    // getopt_long has passed over a "--" at argv[at].
    if (optind != at) return {item::unknown, 0, argv_[at], nullptr};
    return {};
  }
  const char* typed = argv_[at];
  if (c == 1) return {item::operand, 0, typed, nullptr};
  const int code = c == ':' ? optopt : c;
  if (c == '?' || !named_in_full(typed, code)) return {item::unknown, 0, typed, nullptr};
  if (c == ':') return {item::missing_value, code, typed, nullptr};
  return {item::known, code, typed, optarg};
}

bool command_line::named_in_full(const char* typed, int code) const {
  for (const option* o = long_options_; o->name != nullptr; ++o) {
    if (o->val != code) continue;
    if (std::strncmp(typed, "--", 2) != 0) return false;
    const char* name = typed + 2;
    const std::size_t length = std::strlen(o->name);
    if (std::strncmp(name, o->name, length) != 0) return false;
    return name[length] == '\0' || (value_attached_ && name[length] == '=');
  }
  return typed[0] == '-' && typed[1] == static_cast<char>(code) && typed[2] == '\0';
}
