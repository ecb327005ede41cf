// The preparse's word loop: the file as whitespace-separated words, sorted
// into classes by a small state machine on the directive words.
//
// The words are cut exactly as `in >> word` cuts them in the classic locale
// (blanks: space, tab, line feed, vertical tab, form feed, carriage return),
// but read in large blocks; the class of every name seen so far is kept in
// one hash table, and the ordered sets are built once at the end.
//
// The loop is also where the file is first met, so it refuses what the
// later passes could not hold or would read otherwise: a word, a line or a
// run of blanks past the limits of util/input_limits.h (the reading stops
// there), and a name that the scanner would cut differently: declared, or
// on a .names line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "blif/class_blif_parser.h"
#include "util/input_limits.h"
#include "blif/name_characters.h"
#include "blif/source_location.h"
#include "util/name_index.h"

namespace {

enum preparse_state { BEFORE_MODEL, IN_MODEL, IN_INPUTS, IN_OUTPUTS, IN_NAMES, IN_LATCH, AFTER_END };

// A line or column for a source_location (a file of more lines than an int
// holds keeps the largest).
int as_int(long n) { return n < INT_MAX ? static_cast<int>(n) : INT_MAX; }

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The words of a stream, as string extraction gives them: at the end of the
// stream the word keeps its previous value; a read error is final. Each
// word comes with its line and whether the scanner sees it inside a
// comment (a "#" earlier on its line, or at its start: the scanner reads a
// line from its first "#" on as a comment). A word, a line or a
// run of blanks longer than the limits stops the reading for good, with
// refusal() saying which and where.
class word_reader {
 public:
  explicit word_reader(std::istream& in) : in_(in), buffer_(std::size_t{1} << 16) {}

  bool at_end() const { return at_end_; }
  long line() const { return word_line_; }
  // The column of the last word's first byte.
  int column() const { return static_cast<int>(word_from_ - line_from_ + 1); }
  // Whether the scanner reads the last word as part of a comment. Asked
  // only for names the scanner would cut, so the line is searched for a "#"
  // only then: in the block in hand, and through hash_at_ in the blocks
  // before.
  bool in_comment() const {
    if (hash_at_ <= word_from_) return true;
    if (word_from_ < buffer_from_) return false;
    const std::size_t from = std::max(line_from_, buffer_from_) - buffer_from_;
    const std::size_t to = word_from_ - buffer_from_ + 1;  // the word's first byte too
    return from < to && std::memchr(buffer_.data() + from, '#', to - from) != nullptr;
  }
  const std::string& refusal() const { return refusal_; }
  // The refusal without its line, and where it is.
  const std::string& refusal_reason() const { return refusal_reason_; }
  source_location refusal_at() const { return refusal_at_; }

  // The next word into word; false on a read error or a refusal.
  bool extract(std::string& word) {
    if (at_end_) return usable();
    if (!skip_blanks()) return end_of_stream();
    if (offset() - blanks_from_ > input_max_line_bytes)
      return refuse("a run of blanks and line ends longer than", input_max_line_bytes, {as_int(line_), 0});
    if (!read_word(word)) return false;
    if (offset() - line_from_ > input_max_line_bytes) return refuse_long_line();
    return usable();
  }

 private:
  std::size_t offset() const { return buffer_from_ + pos_; }
  bool usable() const { return !bad_ && refusal_.empty(); }

  // Past the blanks before the next word, counting the lines; false when
  // the stream ends (or stops) first.
  bool skip_blanks() {
    blanks_from_ = offset();
    in_blanks_ = true;
    for (;;) {
      if (pos_ == len_ && !fill()) return false;
      const char c = buffer_[pos_];
      if (!is_blank(c)) break;
      if (c == '\n') {
        ++line_;
        line_from_ = offset() + 1;
        hash_at_ = no_hash;
      }
      ++pos_;
    }
    in_blanks_ = false;
    return true;
  }

  // The word at the reading position, which is no blank; false when it is
  // longer than the limit.
  bool read_word(std::string& word) {
    word_line_ = line_;
    word_from_ = offset();
    word.clear();
    for (;;) {
      const std::size_t start = pos_;
      while (pos_ < len_ && !is_blank(buffer_[pos_])) ++pos_;
      word.append(buffer_.data() + start, pos_ - start);
      if (word.size() > input_max_word_bytes)
        return refuse("a word longer than", input_max_word_bytes, {as_int(word_line_), column()});
      if (pos_ < len_) return true;
      if (!fill()) {
        end_of_stream();
        return true;
      }
    }
  }

  // The next block of the stream; false at its end, on a read error or
  // when a limit is passed.
  bool fill() {
    if (bad_ || drained_ || !refusal_.empty()) return false;
    if (!within_limits_at_block_end()) return false;
    note_hash_in_block();
    buffer_from_ += len_;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    len_ = static_cast<std::size_t>(in_.gcount());
    pos_ = 0;
    if (in_.bad()) {
      bad_ = true;
      return false;
    }
    if (len_ == 0) drained_ = true;
    return len_ != 0;
  }

  // A line or a run of blanks that goes on past a block is checked here,
  // so that neither is read far beyond its limit.
  bool within_limits_at_block_end() {
    if (offset() - line_from_ > input_max_line_bytes) return refuse_long_line();
    if (in_blanks_ && offset() - blanks_from_ > input_max_line_bytes)
      return refuse("a run of blanks and line ends longer than", input_max_line_bytes, {as_int(line_), 0});
    return true;
  }

  // Keeps the current line's first "#" of the block about to go.
  void note_hash_in_block() {
    if (hash_at_ != no_hash || line_from_ >= buffer_from_ + len_) return;
    const std::size_t from = std::max(line_from_, buffer_from_) - buffer_from_;
    if (const void* hash = std::memchr(buffer_.data() + from, '#', len_ - from))
      hash_at_ = buffer_from_ + static_cast<std::size_t>(static_cast<const char*>(hash) - buffer_.data());
  }

  bool end_of_stream() {
    at_end_ = true;
    return usable();
  }
  bool refuse_long_line() {
    return refuse("a line longer than", input_max_line_bytes,
                  {as_int(line_), as_int(static_cast<long>(input_max_line_bytes) + 1)});
  }
  bool refuse(const char* what, std::size_t limit, source_location at) {
    if (refusal_.empty()) {
      refusal_reason_ = std::string(what) + " " + std::to_string(limit) + " bytes";
      refusal_ = "line " + std::to_string(at.line) + ": " + refusal_reason_;
      refusal_at_ = at;
    }
    at_end_ = true;
    return false;
  }

  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t buffer_from_ = 0;  // offset in the stream of buffer_[0]
  std::size_t line_from_ = 0;    // offset of the current line's first byte
  std::size_t blanks_from_ = 0;  // offset of the current run of blanks
  bool in_blanks_ = false;
  long line_ = 1;
  static constexpr std::size_t no_hash = static_cast<std::size_t>(-1);
  std::size_t hash_at_ = no_hash;  // the current line's first "#" in the blocks gone
  long word_line_ = 1;
  std::size_t word_from_ = 0;  // offset of the last word
  std::string refusal_;
  std::string refusal_reason_;
  source_location refusal_at_;
  bool at_end_ = false;
  bool drained_ = false;
  bool bad_ = false;
};

// The active reader's progress stream; the word loop run on its own (the
// tests) writes to standard error.
std::ostream* progress_stream() { return pblif_parser != nullptr ? pblif_parser->progress : &std::cerr; }

// Where the scanner would stop reading the declared name `word` short of its
// end, or npos when it reads the word as that one name. Left to the grammar,
// which refuses them with a syntax error, are the words that the scanner
// takes as a directive or a cover value where the grammar needs a name.
std::size_t scanner_cut(const std::string& word) {
  static const char* const directives[] = {".model", ".inputs", ".outputs", ".latch", ".names", ".end"};
  if (word.empty() || word[0] == '0' || word[0] == '1' || word[0] == '-') return std::string::npos;
  for (const char* d : directives)
    if (word == d) return std::string::npos;
  if (!starts_name(static_cast<unsigned char>(word[0]))) return 0;
  for (std::size_t i = 1; i < word.size(); ++i)
    if (!in_name(static_cast<unsigned char>(word[i]))) return i;
  return std::string::npos;
}

// The first directive the scanner reads inside word, where the preparse
// sees one word: a keyword needs no delimiter after it, and a dot ends a
// name. A word that is the directive itself is left to the grammar.
struct hidden_directive {
  const char* directive = nullptr;
  std::size_t at = 0;
};

hidden_directive find_hidden_directive(const std::string& word) {
  static const char* const directives[] = {".model", ".inputs", ".outputs", ".latch", ".names", ".end"};
  hidden_directive first;
  // The scanner reads nothing after a '#'.
  const std::size_t end = std::min(word.find('#'), word.size());
  for (const char* d : directives) {
    if (word == d) continue;
    const std::size_t at = word.find(d);
    if (at < end && (first.directive == nullptr || at < first.at)) first = {d, at};
  }
  return first;
}

// The character of text at `at` for a message: itself when printable, a
// whole UTF-8 sequence as it stands, any other byte as \xNN.
std::string shown_character(const std::string& text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c >= 0x20 && c < 0x7f) return std::string(1, static_cast<char>(c));
  const std::size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                             : c >= 0xe0 && c <= 0xef ? 3
                             : c >= 0xf0 && c <= 0xf4 ? 4
                                                      : 1;
  bool sequence = length > 1 && at + length <= text.size();
  for (std::size_t i = 1; sequence && i < length; ++i)
    sequence = (static_cast<unsigned char>(text[at + i]) & 0xc0) == 0x80;
  if (sequence) return text.substr(at, length);
  static const char digits[] = "0123456789abcdef";
  return std::string("\\x") + digits[c >> 4] + digits[c & 15];
}

// The name for a message: control bytes as \xNN.
std::string shown_name(const std::string& name) {
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    shown += c < 0x20 || c == 0x7f ? shown_character(name, i) : std::string(1, name[i]);
  }
  return shown;
}

// Classes a name has been given so far.
enum name_class : unsigned char {
  INPUT = 1,
  OUTPUT = 2,
  REGISTER = 4,
  NEXT_STATE = 8,
  LOCAL = 16,
};

// The first eight bytes of a name as a big-endian number, zeros past its end.
uint64_t leading_bytes(const std::string& name) {
  uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i)
    key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return key;
}

// Every name met so far, in order of appearance, with its classes.
class name_classes {
 public:
  // The classes the name had before.
  unsigned char add(const std::string& name, unsigned char bit) {
    long id = index_.find(name, name_of());
    if (id < 0) {
      id = static_cast<long>(names_.size());
      names_.push_back(name);
      bits_.push_back(0);
      index_.insert(name, id);
    }
    const unsigned char before = bits_[static_cast<std::size_t>(id)];
    bits_[static_cast<std::size_t>(id)] |= bit;
    return before;
  }
  bool has(const std::string& name, unsigned char bits) const {
    const long id = index_.find(name, name_of());
    return id >= 0 && (bits_[static_cast<std::size_t>(id)] & bits) != 0;
  }
  // The names with all the bits of `wanted` and none of `unwanted`, in
  // increasing byte order.
  std::vector<std::string> names_of_class(unsigned char wanted, unsigned char unwanted) const {
    // Sorted by their first eight bytes as a number first (the byte order
    // of strings), by the whole names when those are equal.
    struct keyed {
      uint64_t key;
      const std::string* name;
    };
    std::vector<keyed> found;
    for (std::size_t i = 0; i < names_.size(); ++i)
      if ((bits_[i] & wanted) == wanted && (bits_[i] & unwanted) == 0)
        found.push_back(keyed{leading_bytes(names_[i]), &names_[i]});
    std::sort(found.begin(), found.end(), [](const keyed& a, const keyed& b) {
      return a.key != b.key ? a.key < b.key : *a.name < *b.name;
    });
    std::vector<std::string> result;
    result.reserve(found.size());
    for (const keyed& k : found) result.push_back(*k.name);
    return result;
  }

 private:
  struct name_of_id {
    const std::vector<std::string>* names;
    const std::string& operator()(long id) const { return (*names)[static_cast<std::size_t>(id)]; }
  };
  name_of_id name_of() const { return name_of_id{&names_}; }
  std::vector<std::string> names_;
  std::vector<unsigned char> bits_;
  name_index index_;
};

// Where a directive word leads from state, or nothing when the word is
// content there: a name, a cover row, a word ignored. A word that this
// state does not leave on is content even when it spells a directive
// (".inputs" among the outputs is an output).
std::optional<preparse_state> after_directive(preparse_state state, const std::string& word) {
  if (state == BEFORE_MODEL) return word == ".model" ? std::optional(IN_MODEL) : std::nullopt;
  if (state == AFTER_END) return std::nullopt;
  if (word == ".end") return AFTER_END;
  if (word == ".names") return IN_NAMES;
  if (word == ".latch" && state != IN_LATCH) return IN_LATCH;
  if (word == ".outputs" && (state == IN_MODEL || state == IN_INPUTS)) return IN_OUTPUTS;
  if (word == ".inputs" && state == IN_MODEL) return IN_INPUTS;
  return std::nullopt;
}

bool is_cover_row(const std::string& word) {
  return !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-');
}

// The word loop: reads the stream word by word, moves between the parts of
// the file on the directive words and sorts the content of each part.
class word_sorter {
 public:
  word_sorter(std::istream& in, blif_names& names) : words_(in), names_(names) {}

  // blif_preparse_words's result.
  int run() {
    while (!words_.at_end()) {
      if (!next_word()) return stopped();
      if (const std::optional<preparse_state> next = after_directive(state_, word_)) {
        state_ = *next;
        if (state_ == IN_NAMES) names_line_ = words_.line();
      } else if (!take_content())
        return stopped();
    }
    finish();
    return 1;
  }

 private:
  // The next word, a lone backslash (a line continuation) skipped; false
  // when the reading stopped.
  bool next_word() {
    if (!words_.extract(word_)) return false;
    if (word_ != "\\") return true;
    // A backslash on the .names line carries that line on to the next word.
    const bool on_names_line = state_ == IN_NAMES && words_.line() == names_line_;
    if (!words_.extract(word_)) return false;
    if (on_names_line) names_line_ = words_.line();
    return true;
  }

  // The current word as content of the current part; false when the
  // reading stopped.
  bool take_content() {
    switch (state_) {
      case BEFORE_MODEL:
        refuse_hidden_directive("the word", " before .model");
        return true;
      case IN_MODEL:
        refuse_hidden_directive("model name", "");
        return true;
      case IN_INPUTS:
        declare(INPUT, "input");
        return true;
      case IN_OUTPUTS:
        declare(OUTPUT, "output");
        return true;
      case IN_NAMES: {
        const bool on_names_line = words_.line() == names_line_;
        // A comment on the .names line hides its line end: the names go on
        // on the next line.
        if (on_names_line && word_.find('#') != std::string::npos && words_.in_comment())
          names_line_ = words_.line() + 1;
        if (!is_cover_row(word_) && !classes_.has(word_, INPUT | OUTPUT | REGISTER)) {
          classes_.add(word_, LOCAL);
          // The names of a block reach its equation through the scanner: a
          // local cut otherwise would name a signal the declarations lack
          // (or another one). Other words where rows stand are the
          // grammar's to refuse.
          if (on_names_line) refuse_cut("local");
        }
        refuse_hidden_directive("the word", " in a .names block");
        return true;
      }
      case IN_LATCH:
        return take_latch();
      case AFTER_END:
        if (std::ostream* progress = progress_stream()) *progress << "preparsing file ..." << std::endl;
        return true;
    }
    return true;
  }

  // A .latch line: its next-state name (the current word), its register
  // and its initial value (taken by the grammar); then the covers go on.
  bool take_latch() {
    declare(NEXT_STATE, "next-state name");
    names_.next_state_list.push_back(word_);
    if (!words_.extract(word_)) return false;
    declare(REGISTER, "register");
    names_.register_list.push_back(word_);
    if (!words_.extract(word_)) return false;
    refuse_hidden_directive("the initial value", " of a .latch line");
    state_ = IN_NAMES;
    return true;
  }

  // A declared name goes into the declarations as the preparse cuts it; the
  // equations reach it through the scanner. Where the two would cut it
  // differently the circuit would be wired to other signals: refused. A
  // word the scanner sees inside a comment is a name of the preparse only.
  void declare(unsigned char bit, const char* what) {
    note_clashes(classes_.add(word_, bit), bit);
    refuse_cut(what);
  }

  // Refuses the current word, a name of the given kind, when the scanner
  // would cut it otherwise; the first refusal stands.
  void refuse_cut(const char* what) {
    if (!names_.refusal.empty()) return;
    const std::size_t at = scanner_cut(word_);
    if (at == std::string::npos || words_.in_comment()) return;
    names_.refusal_reason =
        std::string(what) + " " + shown_name(word_) + " holds the character '" + shown_character(word_, at) +
        "', but names may hold only letters, digits, @ and _ (and not begin with a digit)";
    names_.refusal = "line " + std::to_string(words_.line()) + ": " + names_.refusal_reason;
    names_.refusal_at = {as_int(words_.line()), words_.column() + static_cast<int>(at)};
  }

  // Refuses the current word, one the preparse passes over, when the
  // scanner reads a directive inside it: the two would then disagree on
  // where the declarations and blocks are (a ".names" inside a model name
  // opens a block whose names the preparse never saw). The first refusal
  // stands.
  void refuse_hidden_directive(const char* what, const char* where) {
    if (!names_.refusal.empty() || words_.in_comment()) return;
    const hidden_directive found = find_hidden_directive(word_);
    if (found.directive == nullptr) return;
    names_.refusal_reason = std::string(what) + " " + shown_name(word_) + where + " holds \"" +
                            found.directive + "\", which is read as a directive";
    names_.refusal = "line " + std::to_string(words_.line()) + ": " + names_.refusal_reason;
    names_.refusal_at = {as_int(words_.line()), words_.column() + static_cast<int>(found.at)};
  }

  // Where a name first takes a class that it may not share (the later
  // checks refuse it): kept for the located messages.
  void note_clashes(unsigned char before, unsigned char bit) {
    auto note = [&](blif_names::clash kind) {
      names_.clash_at[kind].emplace(word_, source_location{as_int(words_.line()), words_.column()});
    };
    if ((bit == INPUT && (before & OUTPUT) != 0) || (bit == OUTPUT && (before & INPUT) != 0))
      note(blif_names::input_and_output);
    if (bit == REGISTER && (before & REGISTER) != 0) note(blif_names::repeated_latch);
    if ((bit == REGISTER && (before & INPUT) != 0) || (bit == INPUT && (before & REGISTER) != 0))
      note(blif_names::register_input);
  }

  // The result when the reading stopped: 2 for a limit, 0 for a read error.
  int stopped() {
    if (words_.refusal().empty()) return 0;
    names_.refusal = words_.refusal();
    names_.refusal_reason = words_.refusal_reason();
    names_.refusal_at = words_.refusal_at();
    return 2;
  }

  void finish() {
    auto as_set = [](std::vector<std::string> ordered) {
      std::set<std::string> set;
      for (std::string& name : ordered) set.emplace_hint(set.end(), std::move(name));
      return set;
    };
    names_.inputs = as_set(classes_.names_of_class(INPUT, 0));
    names_.outputs = as_set(classes_.names_of_class(OUTPUT, 0));
    names_.registers = as_set(classes_.names_of_class(REGISTER, 0));
    names_.next_states = as_set(classes_.names_of_class(NEXT_STATE, 0));
    // A register or next-state name met in a .names line before its .latch
    // line is no local.
    names_.locals = classes_.names_of_class(LOCAL, REGISTER | NEXT_STATE);
  }

  word_reader words_;
  name_classes classes_;
  blif_names& names_;
  preparse_state state_ = BEFORE_MODEL;
  // The line the names of the current .names block stand on (the last one
  // when a backslash or a comment carries them on).
  long names_line_ = 0;
  // At the end of the stream the last word stays: the loop sees it twice.
  std::string word_;
};

}  // namespace

int blif_preparse_words(std::istream& in, blif_names& names) { return word_sorter(in, names).run(); }
