// The preparse's word loop: the file as whitespace-separated words, sorted
// into classes by a small state machine on the directive words.
//
// The words are cut exactly as `in >> word` cuts them in the classic locale
// (blanks: space, tab, line feed, vertical tab, form feed, carriage return),
// but read in large blocks; the class of every name seen so far is kept in
// one hash table, and the ordered sets are built once at the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "blif/class_blif_parser.h"
#include "util/name_index.h"

namespace {

enum preparse_state { BEFORE_MODEL, IN_MODEL, IN_INPUTS, IN_OUTPUTS, IN_NAMES, IN_LATCH, AFTER_END };

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The words of a stream, as string extraction gives them: at the end of the
// stream the word keeps its previous value; a read error is final.
class word_reader {
 public:
  explicit word_reader(std::istream& in) : in_(in), buffer_(std::size_t{1} << 16) {}

  bool at_end() const { return at_end_; }

  // The next word into word; false on a read error.
  bool extract(std::string& word) {
    if (at_end_) return !bad_;
    for (;;) {
      if (pos_ == len_ && !fill()) return end_of_stream();
      if (!is_blank(buffer_[pos_])) break;
      ++pos_;
    }
    word.clear();
    for (;;) {
      const std::size_t start = pos_;
      while (pos_ < len_ && !is_blank(buffer_[pos_])) ++pos_;
      word.append(buffer_.data() + start, pos_ - start);
      if (pos_ < len_) return true;
      if (!fill()) return end_of_stream();
    }
  }

 private:
  bool fill() {
    if (bad_ || drained_) return false;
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
  bool end_of_stream() {
    at_end_ = true;
    return !bad_;
  }

  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool at_end_ = false;
  bool drained_ = false;
  bool bad_ = false;
};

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
  void add(const std::string& name, unsigned char bit) {
    long id = index_.find(name, name_of());
    if (id < 0) {
      id = static_cast<long>(names_.size());
      names_.push_back(name);
      bits_.push_back(0);
      index_.insert(name, id);
    }
    bits_[static_cast<std::size_t>(id)] |= bit;
  }
  bool has(const std::string& name, unsigned char bits) const {
    const long id = index_.find(name, name_of());
    return id >= 0 && (bits_[static_cast<std::size_t>(id)] & bits) != 0;
  }
  // The names with all the bits of `wanted` and none of `unwanted`, ordered.
  std::set<std::string> names_of_class(unsigned char wanted, unsigned char unwanted) const {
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
    std::set<std::string> result;
    for (const keyed& k : found) result.emplace_hint(result.end(), *k.name);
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

}  // namespace

int blif_preparse_words(std::istream& in, blif_names& names) {
  word_reader words(in);
  name_classes classes;
  auto add = [&classes](const std::string& word, unsigned char bit) { classes.add(word, bit); };
  auto has = [&classes](const std::string& word, unsigned char bits) { return classes.has(word, bits); };

  preparse_state state = BEFORE_MODEL;
  std::string word;
  while (!words.at_end()) {
    if (!words.extract(word)) return 0;
    if (word == "\\" && !words.extract(word)) return 0;
    switch (state) {
      case BEFORE_MODEL:
        if (word == ".model") state = IN_MODEL;
        break;
      case IN_MODEL:
        if (word == ".inputs") state = IN_INPUTS;
        else if (word == ".outputs") state = IN_OUTPUTS;
        else if (word == ".names") state = IN_NAMES;
        else if (word == ".latch") state = IN_LATCH;
        else if (word == ".end") state = AFTER_END;
        break;
      case IN_INPUTS:
        if (word == ".outputs") state = IN_OUTPUTS;
        else if (word == ".names") state = IN_NAMES;
        else if (word == ".latch") state = IN_LATCH;
        else if (word == ".end") state = AFTER_END;
        else add(word, INPUT);
        break;
      case IN_OUTPUTS:
        if (word == ".names") state = IN_NAMES;
        else if (word == ".latch") state = IN_LATCH;
        else if (word == ".end") state = AFTER_END;
        else add(word, OUTPUT);
        break;
      case IN_NAMES:
        if (word == ".end") {
          state = AFTER_END;
        } else if (word == ".latch") {
          state = IN_LATCH;
        } else if (word == ".names") {
        } else if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-')) {
          // a cover row
        } else if (!has(word, INPUT | OUTPUT | REGISTER)) {
          add(word, LOCAL);
        }
        break;
      case IN_LATCH:
        if (word == ".end") {
          state = AFTER_END;
        } else if (word == ".names") {
          state = IN_NAMES;
        } else {
          add(word, NEXT_STATE);
          names.next_state_list.push_back(word);
          if (!words.extract(word)) return 0;
          add(word, REGISTER);
          names.register_list.push_back(word);
          if (!words.extract(word)) return 0;  // the initial value, taken by the grammar
          state = IN_NAMES;
        }
        break;
      case AFTER_END:
        std::cerr << "preparsing file ..." << std::endl;
        break;
    }
  }
  names.inputs = classes.names_of_class(INPUT, 0);
  names.outputs = classes.names_of_class(OUTPUT, 0);
  names.registers = classes.names_of_class(REGISTER, 0);
  names.next_states = classes.names_of_class(NEXT_STATE, 0);
  // A register or next-state name met in a .names line before its .latch
  // line is no local.
  names.locals = classes.names_of_class(LOCAL, REGISTER | NEXT_STATE);
  return 1;
}
