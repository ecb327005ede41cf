#include "app/run/import_hint.h"

#include <sys/stat.h>

#include <fstream>

#include "blif/name_characters.h"

namespace {

// One word of the circuit's text, classified as it is read, byte by byte:
// a word can be as long as the reader allows, so only its first bytes are
// kept, enough to recognise a directive.
class word_class {
 public:
  bool empty() const { return length_ == 0; }
  void add(unsigned char c) {
    if (length_ < head_size) head_ += static_cast<char>(c);
    whole_name_ = whole_name_ && (length_ == 0 ? starts_name(c) : in_name(c));
    cover_row_ = cover_row_ && (c == '0' || c == '1' || c == '-');
    ++length_;
  }
  // True when the reader reads the word as written: a name, a cover row or
  // one of its own directives.
  bool readable() const {
    if (whole_name_ || cover_row_) return true;
    for (const char* directive : {".model", ".inputs", ".outputs", ".latch", ".names", ".end"})
      if (head_ == directive) return true;
    return false;
  }
  void clear() { *this = word_class(); }

 private:
  static constexpr std::size_t head_size = 9;  // longer than every directive
  std::string head_;
  std::size_t length_ = 0;
  bool whole_name_ = true;
  bool cover_row_ = true;
};

bool regular_file(const std::string& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether a word of the text up to `at` is one that only the importer reads.
// Blanks, a line's continuation ("\") and comments separate words as they
// do for the scanner; the word under the place counts whole.
bool holds_foreign_word(const std::string& file, source_location at) {
  if (at.line <= 0 || !regular_file(file)) return false;
  std::ifstream in(file, std::ios::binary);
  std::streambuf* text = in.rdbuf();
  word_class word;
  auto foreign_end = [&word]() {
    const bool foreign = !word.empty() && !word.readable();
    word.clear();
    return foreign;
  };
  int line = 1;
  int column = 0;
  bool comment = false;
  auto separates = [](unsigned char c) {
    return c == '\n' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\\';
  };
  for (int next = text->sbumpc(); next != std::char_traits<char>::eof(); next = text->sbumpc()) {
    const auto c = static_cast<unsigned char>(next);
    ++column;
    if (line == at.line && at.column > 0 && column > at.column) {
      // The word under the place counts whole: cut there, ".end" would
      // read as ".", a word no reader of ours takes.
      if (word.empty() || separates(c)) break;
      word.add(c);
      continue;
    }
    if (c == '\n') {
      if (foreign_end()) return true;
      if (++line > at.line) return false;
      column = 0;
      comment = false;
    } else if (comment) {
      continue;
    } else if (separates(c)) {
      if (foreign_end()) return true;
      comment = c == '#';
    } else {
      word.add(c);
    }
  }
  return foreign_end();
}

}  // namespace

std::string import_hint(const std::string& file, const blif_refusal& refusal) {
  if (!holds_foreign_word(file, refusal.where)) return {};
  return file +
         ": note: quillet-import converts files written by synthesis tools into the BLIF that quillet " +
         "reads (quillet-import " + file + " -o new.blif)\n";
}
