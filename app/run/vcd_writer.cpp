/*
 * Writes a VCD dump: begin writes the header, with wires nested in scopes. Then rise, step or last
 * each write one reaction's values, in the order of the variables given to begin. wires_ keeps
 * each wire's identifier and last written value, so after the first dump only changes are written.
 */
#include "app/run/vcd_writer.h"

#include <map>
#include <memory>

// Base 94 over the printable characters from '!', low digit first: 0 gives "!", 93 gives "~", 94
// gives "!\"".
std::string vcd_identifier(std::size_t index) {
  std::string id;
  do {
    id.push_back(static_cast<char>('!' + index % 94));
    index /= 94;
  } while (index != 0);
  return id;
}

namespace {

// A scope of the header: its wires and inner scopes in order of first
// appearance.
struct scope_node {
  std::string name;
  struct entry {
    bool is_scope;
    std::size_t index;  // into scopes, or into the variables
  };
  std::vector<entry> entries;
  std::vector<std::unique_ptr<scope_node>> scopes;
  std::map<std::string, std::size_t, std::less<>> scope_index;

  scope_node& inner(const std::string& scope_name) {
    // A repeated scope name finds its existing node, so each scope gets one entry, at its first
    // appearance.
    const auto [it, added] = scope_index.emplace(scope_name, scopes.size());
    if (added) {
      entries.push_back({true, scopes.size()});
      scopes.push_back(std::make_unique<scope_node>());
      scopes.back()->name = scope_name;
    }
    return *scopes[it->second];
  }
};

}  // namespace

void vcd_writer::begin(std::ostream& out, const std::string& scope, const std::string& clock,
                       const std::vector<vcd_variable>& variables, const std::string& date,
                       const std::string& version) {
  out_ = &out;
  dumped_ = false;
  out << "$date\n   " << date << "\n$end\n";
  out << "$version\n   " << version << "\n$end\n";
  clocked_ = !clock.empty();
  if (clocked_)
    out << "$comment\n   one reaction per ns: reaction N at N ns, where " << clock << " rises, and " << clock
        << " falls at N ns + 500 ps\n$end\n";
  else
    out << "$comment\n   one reaction per ns: reaction N, a step of time, at N ns\n$end\n";
  out << "$timescale 100ps $end\n";
  out << "$scope module " << scope << " $end\n";
  // The clock always takes identifier 0 and variable v takes v + 1, so the numbering does not
  // depend on whether a clock is written.
  clock_id_ = vcd_identifier(0);
  if (clocked_) out << "$var wire 1 " << clock_id_ << ' ' << clock << " $end\n";
  wires_.clear();
  for (std::size_t v = 0; v < variables.size(); ++v)
    wires_.push_back(
        {vcd_identifier(v + 1), variables[v].width, !variables[v].range.empty(), '?', std::string()});
  // The variables are declared inside the top module scope opened just above.
  declare(variables);
  out << "$upscope $end\n$enddefinitions $end\n";
}

void vcd_writer::declare(const std::vector<vcd_variable>& variables) {
  scope_node top;
  for (std::size_t v = 0; v < variables.size(); ++v) {
    scope_node* node = &top;
    for (const std::string& s : variables[v].scopes) node = &node->inner(s);
    node->entries.push_back({false, v});
  }
  std::ostream& out = *out_;
  // Depth first, each scope closed after its entries.
  const auto write = [&](const auto& self, const scope_node& node) -> void {
    for (const scope_node::entry& e : node.entries) {
      if (e.is_scope) {
        const scope_node& inner = *node.scopes[e.index];
        out << "$scope module " << inner.name << " $end\n";
        self(self, inner);
        out << "$upscope $end\n";
        continue;
      }
      const vcd_variable& v = variables[e.index];
      out << "$var wire " << v.width << ' ' << wires_[e.index].id << ' ' << v.name;
      if (!v.range.empty()) out << ' ' << v.range;
      out << " $end\n";
    }
  };
  write(write, top);
}

void vcd_writer::begin(std::ostream& out, const std::string& scope, const std::string& clock,
                       const std::vector<std::string>& names, const std::string& date,
                       const std::string& version, const std::vector<vcd_vector>& vectors) {
  std::vector<vcd_variable> variables;
  variables.reserve(names.size() + vectors.size());
  for (const std::string& name : names) variables.push_back({{}, name, "", 1});
  for (const vcd_vector& v : vectors) variables.push_back({{}, v.name, v.range, v.width});
  begin(out, scope, clock, variables, date, version);
}

void vcd_writer::rise(std::int64_t reaction, const int* values) {
  std::ostream& out = *out_;
  out << '#' << reaction * units_per_reaction << '\n';
  // The first call writes every wire inside $dumpvars ... $end; later calls write only wires whose
  // value changed.
  if (!dumped_) out << "$dumpvars\n";
  if (clocked_) out << '1' << clock_id_ << '\n';
  std::string text;
  for (wire& w : wires_) {
    if (!w.is_vector) {
      // values advances by one int per single wire and by width ints per vector, so its layout
      // must follow the variable order given to begin.
      const char v = *values == 0 ? '0' : *values == 1 ? '1' : 'x';
      ++values;
      if (dumped_ && v == w.last_bit) continue;
      w.last_bit = v;
      out << v << w.id << '\n';
      continue;
    }
    text.clear();
    text.push_back('b');
    for (int b = 0; b < w.width; ++b) text.push_back(values[b] == 0 ? '0' : values[b] == 1 ? '1' : 'x');
    values += w.width;
    if (dumped_ && text == w.last) continue;
    out << text << ' ' << w.id << '\n';
    // Swapping keeps the new value and reuses the old buffer for the next vector.
    w.last.swap(text);
  }
  if (!dumped_) out << "$end\n";
  dumped_ = true;
}

void vcd_writer::step(std::int64_t reaction, const int* values) {
  rise(reaction, values);
  // The clock falls half a reaction after it rose.
  if (clocked_)
    *out_ << '#' << reaction * units_per_reaction + units_per_reaction / 2 << "\n0" << clock_id_ << '\n';
}

// The last reaction writes its values and the rising clock but no falling edge.
void vcd_writer::last(std::int64_t reaction, const int* values) { rise(reaction, values); }
