// The command lines of quillet-run and quillet-peer, read with getopt_long
// under the rules these programs have always had: arguments in the order
// given, long options by their full names only (getopt_long alone takes any
// unambiguous abbreviation), a short option alone in its argument, "--" an
// unknown option rather than the end of the options, and every message the
// program's own (getopt_long prints nothing). getopt_long keeps its state in
// globals: one reader at a time.
#pragma once
#include <getopt.h>

#include <string>

class command_line {
 public:
  // argv as main receives it (argv[0] the program), kept by reference.
  // short_options: getopt's letters, none taking a value. value_attached:
  // whether "--name=VALUE" is taken as well as "--name VALUE".
  command_line(int argc, char** argv, const char* short_options, const option* long_options,
               bool value_attached);

  struct item {
    enum kind { end, operand, known, unknown, missing_value };
    kind what = end;
    int code = 0;                 // known, missing_value: the letter or the long option's val
    const char* text = nullptr;   // the argument as typed
    const char* value = nullptr;  // known: the option's value, nullptr for one without
  };

  // The next argument.
  item next();

 private:
  // Whether typed names the option of that code as these programs name
  // options: "-x" alone, "--name", or "--name=VALUE" where allowed.
  bool named_in_full(const char* typed, int code) const;

  int argc_;
  char** argv_;
  std::string short_options_;
  const option* long_options_;
  bool value_attached_;
};
