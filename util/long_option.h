// The command lines of quillet-run and quillet-peer are read with
// getopt_long, which also takes any unambiguous abbreviation of a long
// option ("--vec" for "--vectors"). These programs have always taken only
// the full names, and refused the rest as unknown options; this check keeps
// it so.
#pragma once
#include <getopt.h>

// Whether typed, the argument getopt_long has just read as the option of
// that code (its val in options), names it in full: "--name", or also
// "--name=VALUE" when value_attached is allowed.
bool named_in_full(const char* typed, const option* options, int code, bool value_attached);
