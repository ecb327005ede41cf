/*
 * Reads a BLIF file into a netlist_file. line_reader strips comments, joins backslash-continued
 * physical lines and splits them into words. netlist_parser takes each logical line in turn: it
 * appends a model on .model and fills the current one's ports, covers, latches and instances.
 * Cover rows go to the .names block opened last, and any directive closes that block. An .exdc
 * section is skipped up to its .end with a warning, and a malformed or unsupported line throws
 * import_error naming its line.
 */
#include "blif/import/netlist_reader.h"

#include <string_view>

#include "blif/import/import_error.h"
#include "util/bounded_lines.h"

namespace {

// Space and the control characters from tab to carriage return separate words.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One logical line: its words, and the physical line it starts on.
struct logical_line {
  long number = 0;
  std::vector<std::string> words;
};

// The file as logical lines: "#" to the end of a line is a comment, and a
// backslash ending a line joins the next to it. Each physical line and word
// is bounded as every reader's are; a logical line is not, as it holds no
// more than the file.
class line_reader {
 public:
  line_reader(std::istream& in, const std::string& file) : lines_(in), file_(file) {}

  // Gathers physical lines until one does not end in a backslash. The number kept is that of the
  // first physical line that yields words. It returns false only when input ends with no words
  // gathered.
  bool next(logical_line& line) {
    line.words.clear();
    bool continued = true;
    while (continued && read(raw_)) {
      if (line.words.empty()) line.number = lines_.number();
      if (const auto hash = raw_.find('#'); hash != std::string::npos) raw_.erase(hash);
      while (!raw_.empty() && is_blank(raw_.back())) raw_.pop_back();
      continued = !raw_.empty() && raw_.back() == '\\';
      if (continued) raw_.pop_back();
      split(raw_, line.words);
      // Without this, a blank line would end the loop with no words, and next would report the end
      // of the file early.
      if (line.words.empty() && !continued) continued = true;  // a blank line: read on
    }
    return !line.words.empty();
  }

 private:
  // Returns false at the end of input; an over-long line or a failed read throws, at the line
  // bounded_lines reports.
  bool read(std::string& raw) {
    const bounded_lines::result got = lines_.next(raw);
    if (got == bounded_lines::too_long) throw import_error(file_, lines_.number(), lines_.failure());
    if (got == bounded_lines::read_error)
      throw import_error(file_, lines_.number(), "cannot read the file: " + lines_.failure());
    return got == bounded_lines::line;
  }

  // Appends rather than replaces, so each continued physical line adds its words to the same
  // logical line.
  static void split(const std::string& text, std::vector<std::string>& words) {
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && is_blank(text[i])) ++i;
      const std::size_t from = i;
      while (i < text.size() && !is_blank(text[i])) ++i;
      if (i > from) words.push_back(text.substr(from, i - from));
    }
  }

  bounded_lines lines_;
  // Refers to the caller's string, which must outlive the reader.
  const std::string& file_;
  std::string raw_;
};

// Directives that carry timing, documentation or options, never logic.
bool ignored_directive(std::string_view word) {
  static const char* const ignored[] = {
      ".attr",        ".param",       ".cname",           ".clock",         ".area",
      ".delay",       ".wire",        ".wire_load_slope", ".input_arrival", ".output_required",
      ".input_drive", ".output_load", ".max_input_load"};
  // Every directive starting with ".default_" is ignored by its prefix.
  if (word.substr(0, 9) == ".default_") return true;
  for (const char* d : ignored)
    if (word == d) return true;
  return false;
}

class netlist_parser {
 public:
  netlist_parser(const std::string& file, std::vector<std::string>& warnings) : warnings_(warnings) {
    result_.file = file;
  }

  // Dispatches one logical line on its first word. A word not starting with '.' begins a cover
  // row, and inside .exdc only .end is heeded.
  void take(const logical_line& line) {
    line_ = line.number;
    const std::vector<std::string>& w = line.words;
    const std::string& head = w[0];
    if (in_exdc_) {
      if (head == ".end") end_model();
      return;
    }
    if (head[0] != '.') return row(w);
    cover_ = nullptr;
    if (head == ".model") return start_model(w);
    // Every directive but .model needs an open model; after .end, current_ is null until the next
    // .model.
    if (current_ == nullptr) refuse(head + " before any .model");
    model& m = *current_;
    if (head == ".inputs") {
      if (m.inputs_line == 0) m.inputs_line = line_;
      m.inputs.insert(m.inputs.end(), w.begin() + 1, w.end());
    } else if (head == ".outputs") {
      if (m.outputs_line == 0) m.outputs_line = line_;
      m.outputs.insert(m.outputs.end(), w.begin() + 1, w.end());
    } else if (head == ".names") {
      if (w.size() < 2) refuse(".names without a signal");
      // A .names line with only its output defines a constant, whose rows are single characters.
      m.covers.push_back(cover{{w.begin() + 1, w.end()}, {}, line_});
      cover_ = &m.covers.back();
    } else if (head == ".conn") {
      if (w.size() != 3) refuse(".conn takes two signals, the source and the signal it drives");
      // ".conn A B" becomes the cover of B with the one row "11", a buffer of A.
      m.covers.push_back(cover{{w[1], w[2]}, {"11"}, line_});
    } else if (head == ".latch") {
      take_latch(w);
    } else if (head == ".subckt" || head == ".gate") {
      take_instance(w);
    } else if (head == ".cname" && w.size() >= 2 && last_was_instance_) {
      m.instances.back().name = w[1];
    } else if (head == ".blackbox") {
      m.black_box = true;
    } else if (head == ".exdc") {
      warnings_.push_back(result_.file + ":" + std::to_string(line_) +
                          ": the .exdc section (external don't-cares) is ignored");
      in_exdc_ = true;
    } else if (head == ".end") {
      end_model();
    } else if (!ignored_directive(head)) {
      refuse("the directive " + head + " is not supported");
    }
    // The flag survives .attr and .param lines, so a .cname after an instance's attributes still
    // reaches that instance.
    last_was_instance_ = head == ".subckt" || head == ".gate" || (head == ".attr" && last_was_instance_) ||
                         (head == ".param" && last_was_instance_);
  }

  netlist_file finish() {
    // A file without any .model is refused, placed at the last line read.
    if (result_.models.empty()) throw import_error(result_.file, line_, "no .model in the file");
    return std::move(result_);
  }

 private:
  [[noreturn]] void refuse(const std::string& what) const { throw import_error(result_.file, line_, what); }

  // A new .model needs no .end before it, since current_ simply moves on. A model line without a
  // name gives the empty name.
  void start_model(const std::vector<std::string>& w) {
    result_.models.push_back(model{});
    current_ = &result_.models.back();
    current_->name = w.size() > 1 ? w[1] : "";
    current_->line = line_;
  }
  void end_model() {
    current_ = nullptr;
    cover_ = nullptr;
    in_exdc_ = false;
  }

  // The words of a row are joined, so "1- 1" and "1-1" are the same row. For ".names a b c" there
  // are two input columns, so each row needs three values: inputs from 0, 1 and -, the output 0 or
  // 1.
  void row(const std::vector<std::string>& w) {
    if (cover_ == nullptr) refuse("a cover row outside a .names block: " + w[0]);
    std::string r;
    for (const std::string& part : w) r += part;
    const std::size_t columns = cover_->names.size() - 1;
    const std::string& signal = cover_->names.back();
    if (r.size() != columns + 1)
      refuse("a row of the cover of " + signal + " has " + std::to_string(r.size()) + " values where " +
             std::to_string(columns + 1) + " are expected");
    for (std::size_t i = 0; i < columns; ++i)
      if (r[i] != '0' && r[i] != '1' && r[i] != '-')
        refuse("a row of the cover of " + signal + " holds '" + std::string(1, r[i]) +
               "' (0, 1 or - expected)");
    if (r.back() != '0' && r.back() != '1')
      refuse("a row of the cover of " + signal + " ends in '" + std::string(1, r.back()) +
             "' (0 or 1 expected)");
    // Every row must end like the first, so a cover lists either its ones or its zeros.
    if (!cover_->rows.empty() && cover_->rows.front().back() != r.back())
      refuse("the cover of " + signal + " mixes rows ending in 1 with rows ending in 0");
    cover_->rows.push_back(r);
  }

  void take_latch(const std::vector<std::string>& w) {
    latch l;
    l.line = line_;
    // The accepted shapes are "d q", "d q init", "d q type control" and "d q type control init".
    // With four words, the fourth is taken as the initial value only when it is one character.
    if (w.size() < 3 || w.size() > 6)
      refuse(".latch takes an input, an output, a type and a control, an initial value");
    l.d = w[1];
    l.q = w[2];
    std::size_t init_at = 3;
    if (w.size() >= 5) {
      l.type = w[3];
      // A control of NIL is kept as no control.
      l.control = w[4] == "NIL" ? "" : w[4];
      init_at = 5;
      if (l.type != "re" && l.type != "fe" && l.type != "ah" && l.type != "al" && l.type != "as")
        refuse("register " + l.q + " has the latch type " + l.type + " (re, fe, ah, al or as expected)");
    } else if (w.size() == 4 && w[3].size() != 1) {
      refuse("register " + l.q + ": a latch type needs its control signal");
    }
    if (init_at < w.size()) {
      const std::string& v = w[init_at];
      if (v != "0" && v != "1" && v != "2" && v != "3")
        refuse("register " + l.q + " has the initial value " + v + " (0, 1, 2 or 3 expected)");
      l.init = v[0];
    }
    current_->latches.push_back(l);
  }

  void take_instance(const std::vector<std::string>& w) {
    if (w.size() < 2) refuse(w[0] + " without a model");
    instance i;
    i.model = w[1];
    i.line = line_;
    for (std::size_t k = 2; k < w.size(); ++k) {
      const auto eq = w[k].find('=');
      // Both sides of a pair must be non-empty, so "a=" and "=b" are refused. Only the first '='
      // splits, so "a=b=c" connects a to "b=c".
      if (eq == std::string::npos || eq == 0 || eq + 1 == w[k].size())
        refuse(w[0] + " " + i.model + ": " + w[k] + " is no formal=actual pair");
      i.connections.emplace_back(w[k].substr(0, eq), w[k].substr(eq + 1));
    }
    current_->instances.push_back(std::move(i));
  }

  std::vector<std::string>& warnings_;
  netlist_file result_;
  // current_ and cover_ point into result_.models and their covers; both are cleared or repointed
  // before either vector can grow under them.
  model* current_ = nullptr;
  cover* cover_ = nullptr;
  bool in_exdc_ = false;
  bool last_was_instance_ = false;
  long line_ = 0;
};

}  // namespace

netlist_file read_netlist(std::istream& in, const std::string& file, std::vector<std::string>& warnings) {
  // The models are appended to a vector: its storage may move, so the
  // parser's pointers are valid only until the next model begins, which is
  // where it lets go of them.
  line_reader lines(in, file);
  netlist_parser parser(file, warnings);
  logical_line line;
  while (lines.next(line)) parser.take(line);
  return parser.finish();
}
