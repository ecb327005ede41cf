#include "blif/import/flatten.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "blif/import/import_error.h"
#include "blif/import/yosys_cells.h"

namespace {

// Copies and signals are counted saturating, not wrapping: a hierarchy of a
// hundred doubling levels makes more copies than 64 bits count.
using count = unsigned long long;
constexpr count saturated = count{1} << 62;
count sum(count a, count b) { return std::min(a + b, saturated); }
count product(count a, count b) { return b != 0 && a > saturated / b ? saturated : a * b; }

// 16777216 as "16,777,216"; a saturated count as "more than ...".
std::string written(count n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n >= saturated ? "more than " + out : out;
}

// The model an instance copies in, or nullptr for a yosys cell (a model of
// the file with a cell's name is that model).
const model* instantiated(const netlist_file& file, const instance& i) {
  const model* child = file.find(i.model);
  if (child == nullptr && is_yosys_cell(i.model)) return nullptr;
  if (child == nullptr)
    throw import_error(file.file, i.line,
                       "the .subckt of the model " + i.model + ", which is not defined in this file");
  if (child->black_box)
    throw import_error(file.file, i.line, "the .subckt of the black box " + i.model + ", which has no logic");
  return child;
}

// The models below the top, each visited once: every instance checked
// (its model defined, not a black box, not open above it, its ports the
// model's), then the copies of each model and the signals they make
// counted, so that a hierarchy too large to flatten is refused before
// anything is copied.
class hierarchy {
 public:
  hierarchy(const netlist_file& file, const model& top) : file_(file), facts_(file.models.size()) {
    walk(top);
  }

  // Throws when the flattened circuit would have more than
  // flatten_max_signals signals, naming the model copied most often.
  void check_size(const model& top) {
    if (top.instances.empty()) return;  // nothing is copied: the file is its own size
    facts_[index(top)].copies = 1;
    for (auto m = order_.rbegin(); m != order_.rend(); ++m)  // every model before those it instantiates
      for (const instance& i : file_.models[*m].instances)
        if (const model* child = instantiated(file_, i); child != nullptr)
          facts_[index(*child)].copies = sum(facts_[index(*child)].copies, facts_[*m].copies);
    count signals = 0;
    const model* most = nullptr;
    for (auto m = order_.rbegin(); m != order_.rend(); ++m) {
      const model& each = file_.models[*m];
      const count copies = facts_[*m].copies;
      signals = sum(signals, product(copies, signals_of(each, &each == &top)));
      if (&each != &top && (most == nullptr || copies >= facts_[index(*most)].copies)) most = &each;
    }
    if (signals <= flatten_max_signals || most == nullptr) return;  // most: none when only cells are copied
    throw import_error(file_.file, top.line,
                       "flattening " + top.name + " would make " + written(facts_[index(*most)].copies) +
                           " instances of " + most->name + ": more than " + written(flatten_max_signals) +
                           " signals, the most a flattened circuit may have");
  }

 private:
  enum class state { unseen, open, done };
  struct model_facts {
    state seen = state::unseen;
    bool ports_made = false;
    std::unordered_set<std::string_view> ports;  // inputs and outputs, made on first need
    count copies = 0;                            // in the flattened circuit
  };

  std::size_t index(const model& m) const { return static_cast<std::size_t>(&m - file_.models.data()); }

  const std::unordered_set<std::string_view>& ports(std::size_t k) {
    model_facts& f = facts_[k];
    if (!f.ports_made) {
      const model& m = file_.models[k];
      f.ports.insert(m.inputs.begin(), m.inputs.end());
      f.ports.insert(m.outputs.begin(), m.outputs.end());
      f.ports_made = true;
    }
    return f.ports;
  }

  // Depth first, on a stack of its own: a hierarchy may be thousands of
  // models deep. order_ receives each model once all it instantiates is done.
  void walk(const model& top) {
    struct visit {
      std::size_t model;
      std::size_t next;  // the next instance to check
    };
    std::vector<visit> stack{{index(top), 0}};
    facts_[index(top)].seen = state::open;
    while (!stack.empty()) {
      const std::size_t k = stack.back().model;
      const model& m = file_.models[k];
      if (stack.back().next == m.instances.size()) {
        facts_[k].seen = state::done;
        order_.push_back(k);
        stack.pop_back();
        continue;
      }
      const instance& i = m.instances[stack.back().next++];
      const model* child = instantiated(file_, i);
      if (child == nullptr) continue;
      const std::size_t c = index(*child);
      if (facts_[c].seen == state::open)
        throw import_error(file_.file, i.line, "the model " + i.model + " instantiates itself");
      for (const auto& [formal, signal] : i.connections)
        if (ports(c).count(formal) == 0)
          throw import_error(file_.file, i.line, "the model " + i.model + " has no port " + formal);
      if (facts_[c].seen == state::unseen) {
        facts_[c].seen = state::open;
        stack.push_back({c, 0});
      }
    }
  }

  // The signals one copy of m adds: its names other than its ports (all of
  // them for the top), and the next state of each cell.
  count signals_of(const model& m, bool is_top) {
    std::unordered_set<std::string_view> names;
    for (const cover& c : m.covers) names.insert(c.names.begin(), c.names.end());
    for (const latch& l : m.latches) {
      names.insert(l.d);
      names.insert(l.q);
      if (!l.control.empty()) names.insert(l.control);
    }
    count cells = 0;
    for (const instance& i : m.instances) {
      for (const auto& connection : i.connections) names.insert(connection.second);
      if (instantiated(file_, i) == nullptr) ++cells;
    }
    if (!is_top)
      for (std::string_view port : ports(index(m))) names.erase(port);
    return names.size() + cells;
  }

  const netlist_file& file_;
  std::vector<model_facts> facts_;  // by position in file_.models
  std::vector<std::size_t> order_;  // the models below the top, each after those it instantiates
};

// The copying, on a stack of frames, one per instance being copied: the
// memory it holds is the frames of one path down the hierarchy and the
// names it has made, never a string per level of every name.
class flattener {
 public:
  flattener(const netlist_file& file, flat_circuit& out) : file_(file), out_(out) {}

  void expand(const model& top) {
    stack_.push_back(frame{});
    stack_[0].m = &top;
    stack_[0].prefix_made = true;
    enter(0);
    while (!stack_.empty()) {
      const std::size_t f = stack_.size() - 1;
      const model& m = *stack_[f].m;
      if (stack_[f].next == m.instances.size()) {
        stack_.pop_back();
        continue;
      }
      const instance& i = m.instances[stack_[f].next++];
      const int k = ++stack_[f].numbered[i.model];
      const model* child = instantiated(file_, i);
      if (child == nullptr) {
        copy_cell(f, i);
        continue;
      }
      frame next;
      next.m = child;
      for (const auto& [formal, signal] : i.connections) next.ports[formal] = held(f, signal);
      next.segment = (i.name.empty() ? i.model + "_" + std::to_string(k) : i.name) + "/";
      stack_.push_back(std::move(next));
      enter(f + 1);
    }
  }

 private:
  struct frame {
    const model* m = nullptr;
    std::size_t next = 0;                                            // the next instance to copy
    std::unordered_map<std::string_view, const std::string*> ports;  // formal -> its signal here
    std::string segment;                                             // "instance/"
    std::string prefix;                                              // of the local names, once made
    bool prefix_made = false;
    std::unordered_map<std::string_view, int> numbered;  // instances without a name, by model
  };

  // The prefix of frame f's local names, made the first time a local name
  // needs it, from the nearest frame above that has its own.
  const std::string& prefix(std::size_t f) {
    if (!stack_[f].prefix_made) {
      std::size_t from = f;
      while (!stack_[from - 1].prefix_made) --from;  // frame 0's is made
      std::string p = stack_[from - 1].prefix;
      for (std::size_t k = from; k <= f; ++k) p += stack_[k].segment;
      stack_[f].prefix = std::move(p);
      stack_[f].prefix_made = true;
    }
    return stack_[f].prefix;
  }

  // The name in the flat circuit of a name of frame f's model.
  std::string actual(std::size_t f, const std::string& name) {
    const auto port = stack_[f].ports.find(name);
    return port != stack_[f].ports.end() ? *port->second : prefix(f) + name;
  }
  // The same, held where an instance's ports can point to it.
  const std::string* held(std::size_t f, const std::string& name) {
    const auto port = stack_[f].ports.find(name);
    if (port != stack_[f].ports.end()) return port->second;
    held_.push_back(prefix(f) + name);
    return &held_.back();
  }

  // The covers and latches of frame f's own model.
  void enter(std::size_t f) {
    const model& m = *stack_[f].m;
    for (cover c : m.covers) {
      for (std::string& n : c.names) n = actual(f, n);
      out_.top.covers.push_back(std::move(c));
    }
    for (latch l : m.latches) {
      l.d = actual(f, l.d);
      l.q = actual(f, l.q);
      if (!l.control.empty()) l.control = actual(f, l.control);
      out_.top.latches.push_back(std::move(l));
    }
  }

  void copy_cell(std::size_t f, instance i) {
    for (auto& connection : i.connections) connection.second = actual(f, connection.second);
    std::string next = "?";
    for (const auto& [formal, signal] : i.connections)
      if (formal == "Q") next = signal + "$next";
    cell_expansion e = expand_yosys_cell(i, next, file_.file);
    if (!e.latches.empty() && e.latches.front().d == next) out_.generated.insert(next);
    for (cover& c : e.covers) out_.top.covers.push_back(std::move(c));
    for (latch& l : e.latches) out_.top.latches.push_back(std::move(l));
  }

  const netlist_file& file_;
  flat_circuit& out_;
  std::vector<frame> stack_;
  std::deque<std::string> held_;  // names an instance's ports point to; a deque does not move them
};

}  // namespace

flat_circuit flatten(const netlist_file& file, const std::string& top) {
  const model* m = top.empty() ? &file.models.front() : file.find(top);
  if (m == nullptr) throw import_error(file.file, 0, "no model named " + top + " (--top)");
  if (m->black_box) throw import_error(file.file, m->line, "the top model " + m->name + " is a black box");
  hierarchy(file, *m).check_size(*m);
  flat_circuit out;
  out.top.name = m->name;
  out.top.line = m->line;
  out.top.inputs = m->inputs;
  out.top.outputs = m->outputs;
  out.top.inputs_line = m->inputs_line;
  out.top.outputs_line = m->outputs_line;
  flattener(file, out).expand(*m);
  return out;
}
