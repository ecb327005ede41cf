// Lines typed at a terminal, with editing, history and completion, through
// libedit (BSD licence, so the program's own licence stays free to choose).
// The completion is the caller's: given the words before the cursor's word
// and the word itself, it says what may follow. One editor at a time: the
// library keeps its state in globals.
#pragma once
#include <functional>
#include <string>
#include <vector>

// What completing a word offers: the candidates, or, when there are too
// many to list, only the prefix they share (then the word is not ended).
struct completion {
  std::vector<std::string> candidates;
  bool word_ends = true;  // whether a blank follows a single candidate
};

class line_editor {
 public:
  // line: the text before the word being completed.
  using completer = std::function<completion(const std::string& line, const std::string& word)>;

  explicit line_editor(completer complete);
  ~line_editor();
  line_editor(const line_editor&) = delete;
  line_editor& operator=(const line_editor&) = delete;

  // Reads one line after showing the prompt; false at the end of input, and
  // as soon as a stop signal is noted (stop_registry::defer_stops), the line
  // then dropped. Non-empty lines go into the history.
  bool read(const std::string& prompt, std::string& line);

 private:
  completer complete_;
};
