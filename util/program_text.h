// What every program answers about itself: the project's version, and the
// writing of a requested text (--help, --version) on the stream the
// program answers on, where a failed write is the request's failure.
#pragma once
#include <ostream>
#include <string>

// The version the build gives the project.
extern const char* const quillet_version;

// Writes text on out (the program's standard output); 0, or 1 after
// "PREFIX: REASON" on standard error when the write fails (a full disk, a
// closed pipe).
int answer_requested_text(std::ostream& out, const std::string& text, const std::string& failure_prefix);
