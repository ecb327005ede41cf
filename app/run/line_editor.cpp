#include "app/run/line_editor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libedit's readline-compatible interface.
#include <editline/readline.h>

#include "util/stop_registry.h"

namespace {

// The library calls plain functions; they reach the one editor through this.
line_editor::completer* active = nullptr;

char* copy_of(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p != nullptr) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// The array the library wants: [0] is what replaces the word (a single
// candidate, or the prefix all candidates share), then the candidates, then
// a null; null when nothing fits, so that the library only rings the bell.
char** complete_word(const char* text, int start, int /*end*/) {
  rl_attempted_completion_over = 1;  // never fall back to file names on our own words
  const std::string line(rl_line_buffer, static_cast<std::size_t>(start));
  const completion c = (*active)(line, text);
  if (c.candidates.empty()) {
    // An empty answer for a word after "vcd" or "run": file names.
    rl_attempted_completion_over = 0;
    return nullptr;
  }
  rl_completion_append_character = c.word_ends ? int{' '} : 0;
  std::string shared = c.candidates.front();
  for (const auto& candidate : c.candidates) {
    std::size_t n = 0;
    while (n < shared.size() && n < candidate.size() && shared[n] == candidate[n]) ++n;
    shared.resize(n);
  }
  const std::size_t listed = c.candidates.size() == 1 ? 0 : c.candidates.size();
  // One null more than the candidates need: the library reads matches[2]
  // to tell a single match, even when matches[1] already ends the array.
  char** matches = static_cast<char**>(std::calloc(listed + 3, sizeof(char*)));
  if (matches == nullptr) return nullptr;
  matches[0] = copy_of(c.candidates.size() == 1 ? c.candidates.front() : shared);
  for (std::size_t i = 0; i < listed; ++i) matches[i + 1] = copy_of(c.candidates[i]);
  return matches;
}

// The editor's keys, one byte at a time, in a wait that a stop signal ends
// (the library's own read goes back to waiting after an interrupt); EOF
// then, as at the end of input, and read() tells the two apart.
int next_key(FILE* in) {
  const int fd = fileno(in);
  while (stop_registry::wait_readable(fd)) {
    unsigned char key = 0;
    const ssize_t n = ::read(fd, &key, 1);
    if (n == 1) return key;
    if (n == 0 || errno != EINTR) return EOF;
  }
  return EOF;
}

}  // namespace

line_editor::line_editor(completer complete) : complete_(std::move(complete)) {
  active = &complete_;
  rl_readline_name = "quillet-run";
  // Signal names hold almost any character; only blanks and '=' (set
  // NAME=V) separate words.
  static char breaks[] = " \t\n=";
  rl_basic_word_break_characters = breaks;
  rl_attempted_completion_function = complete_word;
  // The program's own handlers see the signals: the library's would put the
  // terminal back and send the signal again to the whole process group.
  rl_catch_signals = 0;
  rl_getc_function = next_key;
  using_history();
}

line_editor::~line_editor() { active = nullptr; }

bool line_editor::read(const std::string& prompt, std::string& line) {
  char* text = readline(prompt.c_str());
  if (stop_registry::pending_stop() != 0) {
    std::free(text);  // the line is cancelled, whatever was typed
    return false;
  }
  if (text == nullptr) return false;
  line = text;
  std::free(text);
  if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
  return true;
}
