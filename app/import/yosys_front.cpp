#include "app/import/yosys_front.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "app/import/design_wires.h"
#include "app/import/import_progress.h"
#include "app/import/yosys_process.h"
#include "blif/import/few_names.h"
#include "util/stop_registry.h"

namespace {

bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

bool is_identifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9') || s[0] == '$') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
      return false;
  return true;
}

// A value yosys's command reader takes as one word: no blank, no quote, no
// ";" (the end of a command), no "#" (a comment), no backslash.
bool is_plain_value(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c <= ' ' || c == 127 || c == '"' || c == ';' || c == '#' || c == '\\') return false;
  return true;
}

// A parameter's value that yosys reads as a number (or refuses as one):
// one that starts with a digit, a sign or a quote ('b101). Any other is a
// string.
bool is_number_value(const std::string& value) {
  const char c = value.empty() ? ' ' : value[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'';
}

// Paths that go into our script are our own and made of these characters
// only, so that quoting never comes into it.
bool is_plain_path(const std::string& s) {
  if (s.empty() || s[0] != '/') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
          c == '_' || c == '-' || c == '.'))
      return false;
  return true;
}

// A private folder for yosys's files, and yosys's TMPDIR; it and all it
// holds are removed when it goes, and by the stop registry if the program
// stops first.
class scratch_folder {
 public:
  scratch_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && is_plain_path(tmp) ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string name = base + "/quillet-import-XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
      throw yosys_error("cannot make a temporary folder in " + base + ": " + std::strerror(errno));
    path_ = name;
    stop_registry::add_tree(path_.c_str());
  }
  // yosys's own temporary folders (ABC's) are made in it too: a yosys
  // killed leaves them.
  ~scratch_folder() {
    for (const std::string& f : files_) stop_registry::remove_file(f.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    stop_registry::remove_file(path_.c_str());
  }
  const std::string& path() const { return path_; }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  std::string file(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    stop_registry::add_file(files_.back().c_str());
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// module -> the modules it instantiates, and the modules marked (* top *),
// from yosys's RTLIL text of a design read but not elaborated: "module
// \name" opens a module, "  cell \type \name" is one of its cells, the
// "attribute" lines before "module" mark it top or a black box.
module_graph read_module_graph(std::istream& in) {
  module_graph graph;
  std::vector<std::pair<std::string, std::string>> cells;  // (module, type)
  std::string current;
  bool marked = false, black_box = false;  // by the attributes before "module"
  auto unescaped = [](std::string name) { return !name.empty() && name[0] == '\\' ? name.substr(1) : name; };
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (line.rfind("attribute ", 0) == 0) {
      marked = marked || second == "\\top";
      black_box = black_box || second == "\\blackbox";
      continue;
    }
    if (line.rfind("module ", 0) == 0) {
      // A black box is a cell of a library, no candidate for the top.
      current = black_box ? "" : unescaped(second);
      if (!current.empty()) graph.instantiates[current];
      if (marked && !current.empty()) graph.marked_top.push_back(current);
    } else if (first == "cell" && line.rfind("  cell ", 0) == 0 && !current.empty()) {
      cells.emplace_back(current, unescaped(second));
    }
    if (!line.empty() && line[0] != ' ') marked = black_box = false;
  }
  for (const auto& [module, type] : cells)
    if (graph.instantiates.count(type) != 0) graph.instantiates[module].push_back(type);
  return graph;
}

namespace {

// The number of instances below a module, all levels; memoized, capped, and
// a module met again on its own path (recursion) counts nothing more.
unsigned long long instances_below(const module_graph& graph, const std::string& module,
                                   std::map<std::string, unsigned long long>& known,
                                   std::set<std::string>& path) {
  if (const auto at = known.find(module); at != known.end()) return at->second;
  if (!path.insert(module).second) return 0;
  const unsigned long long cap = 1ULL << 60;
  unsigned long long n = 0;
  for (const std::string& child : graph.instantiates.at(module))
    n = std::min(cap, n + 1 + instances_below(graph, child, known, path));
  path.erase(module);
  known[module] = n;
  return n;
}

}  // namespace

top_choice choose_top(const module_graph& graph) {
  top_choice choice;
  if (graph.marked_top.size() == 1) {
    choice.top = graph.marked_top[0];
    return choice;
  }
  std::set<std::string> instantiated;
  for (const auto& [module, children] : graph.instantiates)
    for (const std::string& child : children)
      if (child != module) instantiated.insert(child);
  std::vector<std::string> roots;
  for (const auto& [module, children] : graph.instantiates)
    if (instantiated.count(module) == 0) roots.push_back(module);
  if (roots.empty()) return choice;  // every module inside another: yosys's own choice
  if (roots.size() == 1) {
    choice.top = roots[0];
    return choice;
  }
  std::map<std::string, unsigned long long> known;
  std::set<std::string> path;
  std::vector<std::pair<unsigned long long, std::string>> sized;
  for (const std::string& r : roots) sized.emplace_back(instances_below(graph, r, known, path), r);
  std::stable_sort(sized.begin(), sized.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> others;
  for (std::size_t i = 1; i < sized.size(); ++i) others.push_back(sized[i].second);
  const std::string count = std::to_string(roots.size()) + " modules that no other instantiates";
  if (sized[0].first == sized[1].first) {
    std::vector<std::string> tied;
    for (const auto& [size, name] : sized)
      if (size == sized[0].first) tied.push_back(name);
    choice.refusal = count + ", none with more instances below it than all others: " + few_names(tied) +
                     "; --top NAME chooses the top module";
    return choice;
  }
  choice.top = sized[0].second;
  choice.note = "top module " + choice.top + ", the one with the most instances below it of " + count +
                "; the others: " + few_names(others) + " (--top NAME chooses another)";
  return choice;
}

bool is_verilog_file(const std::string& path) { return ends_with(path, ".v") || ends_with(path, ".sv"); }

std::string check_yosys_request(const yosys_request& request) {
  if (!request.top.empty() && !is_identifier(request.top))
    return "--top " + request.top + ": a Verilog module name is expected";
  for (const std::string& d : request.defines) {
    const auto eq = d.find('=');
    const std::string name = d.substr(0, eq);
    if (!is_identifier(name)) return "--define " + d + ": a macro name is expected before any '='";
    if (eq != std::string::npos && !is_plain_value(d.substr(eq + 1)))
      return "--define " + d + ": the value may hold no blank, quote, ';', '#' or backslash";
  }
  for (const auto& [name, value] : request.params) {
    if (!is_identifier(name)) return "--param " + name + "=" + value + ": a parameter name is expected";
    if (!is_plain_value(value))
      return "--param " + name + "=" + value + ": the value may hold no blank, quote, ';', '#' or backslash";
  }
  if (!request.script.empty() && !request.params.empty())
    return "--param sets parameters in our yosys script: with --yosys-script, set them in yours";
  return "";
}

std::string yosys_script(const yosys_request& request, const std::string& netlist,
                         const std::string& async_list, const std::string& register_names,
                         const std::string& wires, const std::string& names_json,
                         const std::string& declared) {
  // A value that is no number is a string: chparam takes it quoted, and
  // sets it before the elaboration that hierarchy's -chparam does.
  std::string s;
  for (const auto& [name, value] : request.params)
    if (!is_number_value(value)) s += "chparam -set " + name + " \"" + value + "\" " + request.top + "; ";
  s += "hierarchy -check " + (request.top.empty() ? std::string("-auto-top") : "-top " + request.top);
  for (const auto& [name, value] : request.params)
    if (is_number_value(value)) s += " -chparam " + name + " " + value;
  // Flat first, so that the registers are named by their place in the
  // design; asynchronous controls listed, then made synchronous (latches
  // are left for the importer to refuse by name).
  const std::string async_cells = "t:$adff* t:$aldff* t:$dffsr*";
  s += "; proc; flatten";
  // The wires as declared, before synthesis narrows some.
  if (!declared.empty()) s += "; select w:*; write_rtlil -selected " + declared + "; select -clear";
  if (request.timed) {
    // The inputs on a clock port of any cell are the clocks. Memories
    // become registers first, which clk2fflogic then takes with the rest:
    // each stored bit a register of the one step of time, each edge
    // detected against the clock's value of the step before.
    // Flattening leaves a submodule's clock port as a wire of its own:
    // opt_clean joins it to the input it comes from.
    s += "; opt_clean; tee -q -o " + async_list + " select -list t:* %x:+[CLK] i:* %i";
    s += "; memory; opt_clean; clk2fflogic";
    s += "; synth; dffunmap; abc -lut 4";
    if (!names_json.empty()) s += "; " + design_wires_steps(names_json);
    s += "; opt_clean -purge; write_blif " + netlist;
    s += "; select w:*; write_rtlil -selected " + wires + "; select -clear";
    return s;
  }
  s += "; tee -q -o " + async_list + " select -list " + async_cells + " %u %u %x:+[Q] w:* %i";
  s += "; async2sync " + async_cells;
  // The registers async2sync made read their value through a new wire of
  // no name, their readable wire becoming the output of a multiplexer
  // that synthesis may dissolve: the pairs are kept to name the registers.
  s += "; select c:$auto$async2sync* %x:+[Y]; write_rtlil -selected " + register_names + "; select -clear";
  // Registers as .latch lines with their initial values, LUTs, and no name
  // or buffer that only repeats another.
  s += "; synth; dffunmap; abc -lut 4";
  // Every name of every net, before the purge keeps one.
  if (!names_json.empty()) s += "; " + design_wires_steps(names_json);
  s += "; opt_clean -purge; write_blif " + netlist;
  // The wires, for the direction of their declarations ([0:7]) and their
  // places in the Verilog, with the registers, whose places are those of
  // the processes that make them.
  s += "; select w:* t:$_DFF* t:$_DLATCH* t:$_SR* t:$_FF_ t:$_ALDFF* t:$_SDFF*; write_rtlil -selected " +
       wires + "; select -clear";
  return s;
}

namespace {

// The bit names write_blif gives a wire: the name alone for one bit, else
// name[i] with the index as declared.
struct wire_shape {
  int width = 1;
  int offset = 0;
  bool upto = false;
  std::string bit(const std::string& name, int k) const {
    if (width == 1) return name;
    return name + "[" + std::to_string(upto ? offset + width - k - 1 : offset + k) + "]";
  }
};

// "\\q", "\\q [3]" or "\\q [3:1]" as the wire and its bits (0-based, low
// first); false for anything else (a constant, a concatenation, a wire of
// no name).
bool read_slice(const std::string& text, std::string& wire, int& low, int& high) {
  if (text.size() < 2 || text[0] != '\\') return false;
  const auto blank = text.find(' ');
  wire = text.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
  low = 0, high = -1;  // -1: the whole wire
  if (blank == std::string::npos) return true;
  int a = -1, b = -1;
  if (std::sscanf(text.c_str() + blank, " [%d:%d]", &a, &b) == 2) {
    high = a, low = b;
  } else if (std::sscanf(text.c_str() + blank, " [%d]", &a) == 1) {
    high = low = a;
  } else {
    return false;
  }
  return low >= 0 && high >= low;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> read_register_names(std::istream& in) {
  std::vector<std::pair<std::string, std::string>> names;
  std::map<std::string, wire_shape> wires;
  std::string type, hidden, shown;
  int width = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "wire") {
      wire_shape shape;
      std::string word, name;
      while (words >> word) {
        if (word == "width")
          words >> shape.width;
        else if (word == "offset")
          words >> shape.offset;
        else if (word == "upto")
          shape.upto = true;
        name = word;
      }
      if (name.size() > 1 && name[0] == '\\') wires[name.substr(1)] = shape;
    } else if (first == "cell") {
      words >> type;
      hidden.clear(), shown.clear(), width = 0;
    } else if (first == "parameter") {
      std::string parameter;
      words >> parameter;
      if (parameter == "\\WIDTH") words >> width;
    } else if (first == "connect") {
      std::string port, signal;
      words >> port >> std::ws;
      std::getline(words, signal);
      if ((port == "\\A" || port == "\\B") && signal.rfind("$auto$async2sync", 0) == 0) hidden = signal;
      if (port == "\\Y") shown = signal;
    } else if (first == "end" && type == "$mux" && !hidden.empty() && width > 0) {
      type.clear();
      std::string wire;
      int low = 0, high = 0;
      if (!read_slice(shown, wire, low, high) || wires.count(wire) == 0) continue;
      const wire_shape& shape = wires[wire];
      if (high < 0) high = shape.width - 1;
      if (high - low + 1 != width || high >= shape.width) continue;
      wire_shape made;
      made.width = width;
      for (int k = 0; k < width; ++k) names.emplace_back(made.bit(hidden, k), shape.bit(wire, low + k));
    }
  }
  return names;
}

namespace {

// A name of the netlist as it was before ABC prefixed it ("$abc$12$" before
// the name's own "$", once per ABC run).
std::string before_abc(const std::string& name) {
  std::size_t at = 0;
  while (name.compare(at, 5, "$abc$") == 0) {
    std::size_t end = at + 5;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end == at + 5 || end >= name.size() || name[end] != '$') break;
    at = end;
  }
  return name.substr(at);
}

// Renames, in the BLIF text, the signals named in names (as they were
// before ABC) to their readable name, or to name_reg... when the readable
// name is taken (the wire is an output of its own); a signal whose names
// are both taken keeps its own. Returns what it renamed: the netlist's
// name -> ours.
std::map<std::string, std::string> name_registers(
    std::string& blif, const std::vector<std::pair<std::string, std::string>>& names) {
  if (names.empty()) return {};
  const std::map<std::string, std::string> readable(names.begin(), names.end());
  std::set<std::string> taken;
  std::vector<std::string> lines;
  std::istringstream in(blif);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    for (std::string w; words >> w;) taken.insert(w);
    lines.push_back(std::move(line));
  }
  std::map<std::string, std::string> renamed;  // the netlist's name -> ours
  std::set<std::string> given;                 // ours
  for (const std::string& name : taken) {
    if (name.rfind("$abc$", 0) != 0 && name.rfind("$auto$", 0) != 0) continue;
    const auto at = readable.find(before_abc(name));
    if (at == readable.end()) continue;
    std::string chosen = at->second;
    if (taken.count(chosen) != 0) {
      const auto open = chosen.rfind('[');
      chosen =
          open == std::string::npos ? chosen + "_reg" : chosen.substr(0, open) + "_reg" + chosen.substr(open);
    }
    if (taken.count(chosen) == 0 && given.insert(chosen).second) renamed[name] = chosen;
  }
  if (renamed.empty()) return renamed;
  std::string out;
  out.reserve(blif.size());
  for (const std::string& line : lines) {
    std::size_t at = 0;
    while (at < line.size()) {
      const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
      const auto name = renamed.find(line.substr(at, end - at));
      out += name == renamed.end() ? line.substr(at, end - at) : name->second;
      at = end;
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) out += line[at++];
    }
    out += '\n';
  }
  blif = std::move(out);
  return renamed;
}

// The design's wires from yosys's JSON, widened back to their declared
// widths (the top bits yosys's width reduction took off being bits of no
// signal), with the registers name_registers renamed added under their
// new names (as names of no wire of the design's), so that the netlist's
// every name leads to its net, and as the registers of the bits they feed.
design_nets named_wires(const std::string& json, const std::string& declared,
                        const std::map<std::string, std::string>& renamed,
                        const std::vector<std::pair<std::string, std::string>>& register_pairs) {
  std::ifstream in(json);
  if (!in) return {};
  design_nets design = read_design_wires(in);
  // "wire width 8 offset 0 upto \\q": q's declared width.
  std::map<std::string, std::size_t> width_of;
  std::istringstream lines(read_whole(declared));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word, name;
    std::size_t width = 1;
    words >> word;
    if (word != "wire") continue;
    while (words >> word) {
      if (word == "width") words >> width;
      name = word;
    }
    if (name.size() > 1 && name[0] == '\\') width_of[name.substr(1)] = width;
  }
  for (design_wire& w : design.wires) {
    const auto at = width_of.find(w.name);
    if (at != width_of.end() && at->second > w.bits.size() && at->second < (1U << 24))
      w.bits.resize(at->second, design_wire::undefined);
  }
  std::map<std::string, long> net_of;
  for (const design_wire& w : design.wires)
    for (std::size_t k = 0; k < w.bits.size(); ++k) net_of.emplace(w.bit_name(k), w.bits[k]);
  // Each renamed register is what the readable bit it feeds holds after
  // the clock edge.
  const std::map<std::string, std::string> readable(register_pairs.begin(), register_pairs.end());
  for (const auto& [netlist, ours] : renamed)
    if (const auto bit = readable.find(before_abc(netlist)); bit != readable.end())
      design.registers.emplace_back(bit->second, ours);
  for (const auto& [netlist, ours] : renamed) {
    const auto net = net_of.find(netlist);
    if (net == net_of.end()) continue;
    design_wire w;
    w.name = ours;
    w.invented = true;
    w.bits = {net->second};
    design.wires.push_back(std::move(w));
  }
  return design;
}

// yosys's arguments before the script: the defines. Both passes read the
// files alike.
std::vector<std::string> yosys_arguments(const yosys_request& request) {
  std::vector<std::string> args = {"yosys", "-q"};
  for (const std::string& d : request.defines) {
    args.push_back("-D");
    args.push_back(d);
  }
  return args;
}

// A name yosys takes as it is in a command of our script: no blank, quote,
// glob character, "~" or "+/" (yosys expands them), "<<" (a here-document),
// no "-" first (an option).
bool yosys_takes_as_is(const std::string& name) {
  if (name.empty() || name[0] == '-') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
          c == '_' || c == '-' || c == '.'))
      return false;
  return true;
}

// The Verilog files as yosys is given them: a plain name as it is; any other
// as a link of a plain name in our folder (in0/f.v), with a link to the
// file's own folder beside it (in0/dir) given as the include folder, so
// that its relative `include lines find what they found before. yosys's
// messages and source attributes then name the links: user_names puts the
// names the user gave back.
class yosys_sources {
 public:
  yosys_sources(const std::vector<std::string>& files, scratch_folder& folder) {
    for (std::size_t k = 0; k < files.size(); ++k) {
      const std::string& file = files[k];
      std::string read = ends_with(file, ".sv") ? "read_verilog -sv" : "read_verilog";
      if (yosys_takes_as_is(file)) {
        reads_.push_back(read + " " + file);
        continue;
      }
      const std::filesystem::path whole = std::filesystem::absolute(file);
      const std::string place = folder.path() + "/in" + std::to_string(k);
      const std::string link = place + "/f" + (ends_with(file, ".sv") ? ".sv" : ".v");
      std::error_code failed;
      std::filesystem::create_directory(place, failed);
      if (!failed) std::filesystem::create_symlink(whole, link, failed);
      if (!failed) std::filesystem::create_directory_symlink(whole.parent_path(), place + "/dir", failed);
      if (failed)
        throw yosys_error("cannot link " + file + " into the temporary folder: " + failed.message());
      reads_.push_back(read + " -I " + place + "/dir " + link);
      names_.emplace_back(link, file);
      const auto slash = file.rfind('/');
      names_.emplace_back(place + "/dir/", slash == std::string::npos ? "" : file.substr(0, slash + 1));
    }
  }

  // The commands that read the files; deferred: each module elaborated
  // only by hierarchy, with the parameters it is given there (as yosys
  // reads the files named on its command line).
  std::string reads(bool deferred) const {
    std::string text;
    for (const std::string& r : reads_)
      text += (text.empty() ? "" : "; ") + (deferred ? "read_verilog -defer" + r.substr(12) : r);
    return text;
  }

  // text with the links named as the user named their files.
  std::string user_names(std::string text) const {
    for (const auto& [ours, theirs] : names_)
      for (std::size_t at = 0; (at = text.find(ours, at)) != std::string::npos; at += theirs.size())
        text.replace(at, ours.size(), theirs);
    return text;
  }

 private:
  std::vector<std::string> reads_;
  std::vector<std::pair<std::string, std::string>> names_;  // (the link, the user's name)
};

// Whether a message of yosys says that it ran out of memory.
bool says_out_of_memory(const std::string& line) {
  return line.find("bad_alloc") != std::string::npos || line.find("ut of memory") != std::string::npos ||
         line.find("Cannot allocate memory") != std::string::npos;
}

// One run of yosys: its messages to standard error with the user's file
// names (or into kept, when given, to be shown only if it fails), the
// passes of its log to the progress line. A failure throws yosys_error.
void run(const std::vector<std::string>& args, const yosys_request& request, const scratch_folder& folder,
         const yosys_sources& sources, import_progress& progress, std::vector<std::string>* kept = nullptr,
         const std::string& listing = "") {
  bool out_of_memory = false;
  yosys_process_options options;
  options.argv = args;
  options.tmpdir = folder.path();
  options.memory_mb = request.memory_mb;
  options.message = [&](const std::string& line) {
    out_of_memory = out_of_memory || says_out_of_memory(line);
    if (kept != nullptr)
      kept->push_back(sources.user_names(line));
    else
      progress.message(sources.user_names(line));
  };
  if (progress.wants_passes()) options.pass = [&](const std::string& header) { progress.pass(header); };
  options.tick = [&] { progress.tick(); };
  const yosys_process_end end = run_yosys_process(options);
  if (end.signal == 0 && end.status == 0) return;
  if (kept != nullptr)
    for (const std::string& line : *kept) progress.message(line);
  const std::string bound = std::to_string(request.memory_mb) + " MB (--yosys-memory MB sets it)";
  if (out_of_memory && request.memory_mb > 0)
    throw yosys_error("yosys ran out of memory under the bound of " + bound + ": no circuit");
  if (end.signal != 0) {
    std::string text = "yosys ended by signal " + std::to_string(end.signal);
    if (request.memory_mb > 0 &&
        (end.signal == SIGSEGV || end.signal == SIGABRT || end.signal == SIGBUS || end.signal == SIGKILL))
      text += ", perhaps at the memory bound of " + bound;
    throw yosys_error(text + ": no circuit");
  }
  if (out_of_memory) throw yosys_error("yosys ran out of memory: no circuit");
  throw yosys_error("yosys failed (status " + std::to_string(end.status) + ")" + listing +
                    ", its messages are above: no circuit" +
                    (listing.empty() ? "" : " (--top NAME names the top module and skips this listing)"));
}

// The top module found by a first, short yosys run that only reads the
// files, each module read at once with its default parameters, and writes
// them as RTLIL. Its messages are shown only if it fails (the real run
// repeats them); its failure is the import's.
top_choice find_top(const yosys_request& request, scratch_folder& folder, const yosys_sources& sources,
                    import_progress& progress) {
  const std::string graph_file = folder.file("modules.il");
  std::vector<std::string> args = yosys_arguments(request);
  args.insert(args.end(), {"-p", sources.reads(false) + "; write_rtlil " + graph_file});
  std::vector<std::string> messages;
  run(args, request, folder, sources, progress, &messages, " while listing the modules to find the top one");
  std::ifstream in(graph_file);
  const module_graph graph = read_module_graph(in);
  if (graph.instantiates.empty())
    throw yosys_error("the Verilog files hold no module (" + few_names(request.files) + "): no circuit");
  return choose_top(graph);
}

// A script given with --yosys-script, copied into our folder: whatever it
// is (a file, /dev/stdin, a pipe), yosys then reads a file of ours.
std::string copy_script(const std::string& path, scratch_folder& folder) {
  constexpr std::size_t largest = 16 << 20;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw yosys_error("cannot read --yosys-script " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw yosys_error("--yosys-script " + path + " is a folder");
  }
  std::string text;
  char buffer[1 << 14];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > largest) break;
  }
  const int read_error = errno;
  ::close(fd);
  if (n < 0) throw yosys_error("cannot read --yosys-script " + path + ": " + std::strerror(read_error));
  if (text.size() > largest)
    throw yosys_error("--yosys-script " + path + " is longer than " + std::to_string(largest) + " bytes");
  std::string copy = folder.file("script.ys");
  std::ofstream out(copy, std::ios::binary);
  out << text;
  if (!out.flush()) throw yosys_error("cannot write the script into the temporary folder");
  return copy;
}

// "q" -> "FILE:LINE", the first place a source attribute names: of the
// register whose output q is (a cell connecting \Q), else of q's
// declaration; from write_rtlil's text, file names as the user gave them.
std::map<std::string, std::string> wire_sources(const std::string& rtlil, const yosys_sources& sources) {
  std::map<std::string, std::string> places;
  std::string src, cell_src;
  std::istringstream in(rtlil);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second;
    if (first == "attribute" && second == "\\src") {
      // attribute \src "FILE:L.C-L.C|FILE:L.C-L.C"
      const auto open = line.find('"'), close = line.rfind('"');
      src = open < close ? line.substr(open + 1, close - open - 1) : "";
      if (const auto bar = src.find('|'); bar != std::string::npos) src.resize(bar);
      const auto colon = src.rfind(':');
      const auto dot = src.find('.', colon == std::string::npos ? 0 : colon);
      src = colon == std::string::npos || dot == std::string::npos ? ""
                                                                   : sources.user_names(src.substr(0, dot));
    } else if (first == "wire") {
      std::string name = second;
      for (std::string w; words >> w;) name = w;
      if (!src.empty() && name.size() > 1 && name[0] == '\\') places.emplace(name.substr(1), src);
      src.clear();
    } else if (first == "cell") {
      cell_src = src;
      src.clear();
    } else if (first == "connect" && second == "\\Q" && !cell_src.empty() && (words >> third) &&
               third.size() > 1 && third[0] == '\\') {
      places[third.substr(1)] = cell_src;
    } else if (first == "end") {
      cell_src.clear();
    } else if (first != "attribute") {
      src.clear();
    }
  }
  return places;
}

}  // namespace

// clk2fflogic's registers hold a signal of the step before; each is named
// "$auto$clk2fflogic...sampled..." (ABC may prefix it) and has that signal
// as its next state.
void name_previous_values(std::string& blif) {
  std::vector<std::pair<std::string, std::string>> names;
  std::istringstream in(blif);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".latch ", 0) != 0) continue;
    std::istringstream words(line.substr(7));
    std::string next, held;
    if (!(words >> next >> held) || next.empty() || next[0] == '$') continue;
    const std::string yosys_name = before_abc(held);
    if (yosys_name.rfind("$auto$clk2fflogic", 0) != 0 || yosys_name.find("sampled") == std::string::npos)
      continue;
    const auto open = next.rfind('[');
    names.emplace_back(yosys_name, open == std::string::npos || next.back() != ']'
                                       ? next + "_prev"
                                       : next.substr(0, open) + "_prev" + next.substr(open));
  }
  name_registers(blif, names);
}

yosys_netlist run_yosys(const yosys_request& request, import_progress& progress) {
  scratch_folder folder;
  const std::string netlist = folder.file("netlist.blif");
  const std::string async_list = folder.file("asynchronous.txt");
  const std::string register_names = folder.file("registers.il");
  const std::string wires = folder.file("wires.il");
  const std::string names_json = folder.file("names.json");
  const std::string declared_wires = folder.file("declared.il");
  if (!is_plain_path(netlist)) throw yosys_error("the temporary folder's name is not plain: " + netlist);
  const yosys_sources sources(request.files, folder);
  yosys_netlist result;
  yosys_request chosen = request;
  progress.stage("yosys");
  if (chosen.top.empty() && chosen.script.empty()) {
    const top_choice choice = find_top(request, folder, sources, progress);
    if (!choice.refusal.empty()) throw yosys_error(choice.refusal);
    if (is_identifier(choice.top)) {
      chosen.top = choice.top;
      result.top_note = choice.note;
    }
  }
  for (const auto& [name, value] : chosen.params)
    if (chosen.top.empty() && !is_number_value(value))
      throw yosys_error(
          "--param " + name + "=" + value +
          ": a string value is given to the top module, and none stands out: --top NAME names it");
  std::vector<std::string> args = yosys_arguments(chosen);
  args.push_back("-p");
  if (chosen.script.empty())
    args.push_back(
        sources.reads(true) + "; " +
        yosys_script(chosen, netlist, async_list, register_names, wires, names_json, declared_wires));
  else
    args.push_back(sources.reads(true) + "; script " + copy_script(chosen.script, folder) + "; write_blif " +
                   netlist);
  run(args, chosen, folder, sources, progress);

  result.blif = read_whole(netlist);
  if (result.blif.empty()) throw yosys_error("yosys wrote no netlist: no circuit");
  std::istringstream models(result.blif);
  std::string model;
  for (std::string line; std::getline(models, line);)
    if (line.rfind(".model ", 0) == 0) {
      model = line.substr(7);
      break;
    }
  if (model.empty()) throw yosys_error("yosys's netlist holds no module: the design is empty, no circuit");
  if (chosen.top.empty() && chosen.script.empty())
    result.top_note =
        "top module " + model +
        ", chosen by yosys: every module is instantiated by another (--top NAME chooses another)";
  // A timed netlist's registers hold values of the step before: no Verilog
  // wire's bits are theirs.
  std::vector<std::pair<std::string, std::string>> register_pairs;
  std::map<std::string, std::string> renamed;
  if (chosen.timed) {
    name_previous_values(result.blif);
  } else {
    std::ifstream pairs(register_names);
    register_pairs = read_register_names(pairs);
    renamed = name_registers(result.blif, register_pairs);
  }
  if (chosen.script.empty()) {
    try {
      result.design = named_wires(names_json, declared_wires, renamed, register_pairs);
    } catch (const std::runtime_error& e) {
      throw yosys_error(e.what());
    }
  }
  // "wire width 8 upto input 3 \a": a declared [0:7].
  const std::string wire_text = read_whole(wires);
  result.sources = wire_sources(wire_text, sources);
  std::istringstream declared(wire_text);
  for (std::string line; std::getline(declared, line);) {
    std::istringstream words(line);
    std::string word, name;
    bool upto = false;
    words >> word;
    if (word != "wire") continue;
    while (words >> word) upto = upto || word == "upto", name = word;
    if (upto && name.size() > 1 && name[0] == '\\') result.ascending.push_back(name.substr(1));
  }
  std::istringstream names(read_whole(async_list));
  for (std::string line; std::getline(names, line);) {
    const auto slash = line.find('/');  // "module/wire": the design is flat
    if (line.empty()) continue;
    (chosen.timed ? result.clocks : result.made_synchronous)
        .push_back(slash == std::string::npos ? line : line.substr(slash + 1));
  }
  return result;
}
