/*
 * Holds the build's version and writes requested text; errno is cleared first, so a failure
 * reports its own reason or "write error".
 */
#include "util/program_text.h"

#include <cerrno>
#include <cstring>
#include <iostream>

const char* const quillet_version = QUILLET_VERSION;

int answer_requested_text(std::ostream& out, const std::string& text, const std::string& failure_prefix) {
  errno = 0;
  out << text << std::flush;
  if (out) return 0;
  std::cerr << failure_prefix << ": " << (errno != 0 ? std::strerror(errno) : "write error") << std::endl;
  return 1;
}
