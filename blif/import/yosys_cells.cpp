/*
 * Rewrites one yosys internal cell instance into the covers and latches of the importer's netlist.
 * A gate is looked up in a fixed table of port lists and truth functions, and cover_of enumerates
 * that function into the rows where it is true. A flip-flop's name is split into a family and a
 * polarity code, decoded into a flip_flop, and turned into an edge latch. Its data is either D
 * itself or a next-state cover over D, enable, reset and the register's own output. Cells of
 * neither kind are refused with a message chosen by family.
 */
#include "blif/import/yosys_cells.h"

#include <functional>
#include <map>

#include "blif/import/import_error.h"

namespace {

using truth = std::function<bool(const std::vector<bool>&)>;

// The cover of f over the named inputs, one row per true point (the cells
// have at most four inputs, so at most sixteen rows).
cover cover_of(const std::vector<std::string>& inputs, const std::string& output, const truth& f, long line) {
  cover c;
  c.names = inputs;
  c.names.push_back(output);
  c.line = line;
  const std::size_t n = inputs.size();
  std::vector<bool> v(n);
  // Input 0 is the most significant bit, so rows come in ascending binary order. Example AND: only
  // point 3 is true, giving the row "111". A function that is never true gives no rows.
  for (unsigned point = 0; point < (1u << n); ++point) {
    std::string row;
    for (std::size_t i = 0; i < n; ++i) {
      v[i] = ((point >> (n - 1 - i)) & 1u) != 0;
      row += v[i] ? '1' : '0';
    }
    if (f(v)) c.rows.push_back(row + '1');
  }
  return c;
}

struct gate {
  std::vector<std::string> inputs;
  truth f;
};

const std::map<std::string, gate>& gates() {
  using v = const std::vector<bool>&;
  // Each entry lists the input ports in the order its function reads them; the output port is
  // always Y. For $_MUX_, S = 1 selects B.
  static const std::map<std::string, gate> table = {
      {"$_BUF_", {{"A"}, [](v x) { return x[0]; }}},
      {"$_NOT_", {{"A"}, [](v x) { return !x[0]; }}},
      {"$_AND_", {{"A", "B"}, [](v x) { return x[0] && x[1]; }}},
      {"$_NAND_", {{"A", "B"}, [](v x) { return !(x[0] && x[1]); }}},
      {"$_OR_", {{"A", "B"}, [](v x) { return x[0] || x[1]; }}},
      {"$_NOR_", {{"A", "B"}, [](v x) { return !(x[0] || x[1]); }}},
      {"$_XOR_", {{"A", "B"}, [](v x) { return x[0] != x[1]; }}},
      {"$_XNOR_", {{"A", "B"}, [](v x) { return x[0] == x[1]; }}},
      {"$_ANDNOT_", {{"A", "B"}, [](v x) { return x[0] && !x[1]; }}},
      {"$_ORNOT_", {{"A", "B"}, [](v x) { return x[0] || !x[1]; }}},
      {"$_MUX_", {{"A", "B", "S"}, [](v x) { return x[2] ? x[1] : x[0]; }}},
      {"$_NMUX_", {{"A", "B", "S"}, [](v x) { return !(x[2] ? x[1] : x[0]); }}},
      {"$_AOI3_", {{"A", "B", "C"}, [](v x) { return !((x[0] && x[1]) || x[2]); }}},
      {"$_OAI3_", {{"A", "B", "C"}, [](v x) { return !((x[0] || x[1]) && x[2]); }}},
      {"$_AOI4_", {{"A", "B", "C", "D"}, [](v x) { return !((x[0] && x[1]) || (x[2] && x[3])); }}},
      {"$_OAI4_", {{"A", "B", "C", "D"}, [](v x) { return !((x[0] || x[1]) && (x[2] || x[3])); }}},
  };
  return table;
}

// A flip-flop cell's name read as what it does: clock edge, then enable and
// synchronous reset with their polarities, the reset value and which of
// the two wins.
struct flip_flop {
  bool rising = true;
  bool enable = false;
  bool enable_high = true;
  bool reset = false;
  bool reset_high = true;
  bool reset_value = false;
  bool enable_over_reset = false;  // $_SDFFCE_: the reset acts only when enabled
};

// "$_FAMILY_CODE_" split into its two parts; false when it has no such form.
bool split_cell_name(const std::string& model, std::string& family, std::string& code) {
  // The name needs the "$_" prefix, a trailing "_" and at least four characters. Example
  // "$_SDFFE_PP0P_": body "SDFFE_PP0P", family "SDFFE", code "PP0P". "$_AND_" gives family "AND"
  // and an empty code.
  if (model.size() < 4 || model.compare(0, 2, "$_") != 0 || model.back() != '_') return false;
  const std::string body = model.substr(2, model.size() - 3);
  const auto bar = body.find('_');
  family = body.substr(0, bar);
  code = bar == std::string::npos ? "" : body.substr(bar + 1);
  return true;
}

bool polarities(const std::string& code, const char* form) {
  // The lengths must match exactly. A 'P' place takes P or N, and a '0' place takes 0 or 1.
  if (code.size() != std::char_traits<char>::length(form)) return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (form[i] == 'P' && c != 'P' && c != 'N') return false;
    if (form[i] == '0' && c != '0' && c != '1') return false;
  }
  return true;
}

// The cell as a flip-flop we carry over; false when it is none.
bool read_flip_flop(const std::string& family, const std::string& code, flip_flop& ff) {
  // Code places: the clock edge first; for SDFF* the reset polarity at 1 and the reset value at 2;
  // the enable polarity at 1 for DFFE and at 3 for SDFFE and SDFFCE.
  if (family == "DFF" && polarities(code, "P")) {
  } else if (family == "DFFE" && polarities(code, "PP")) {
    ff.enable = true;
    ff.enable_high = code[1] == 'P';
  } else if (family == "SDFF" && polarities(code, "PP0")) {
    ff.reset = true;
  } else if ((family == "SDFFE" || family == "SDFFCE") && polarities(code, "PP0P")) {
    ff.reset = ff.enable = true;
    ff.enable_high = code[3] == 'P';
    ff.enable_over_reset = family == "SDFFCE";
  } else {
    return false;
  }
  ff.rising = code[0] == 'P';
  if (ff.reset) {
    ff.reset_high = code[1] == 'P';
    ff.reset_value = code[2] == '1';
  }
  return true;
}

}  // namespace

// True for any "$_..._" name, known cell or not; expand_yosys_cell refuses the ones it does not
// know.
bool is_yosys_cell(const std::string& model) {
  std::string family, code;
  return split_cell_name(model, family, code);
}

cell_expansion expand_yosys_cell(const instance& cell, const std::string& next_name,
                                 const std::string& file) {
  auto refuse = [&](const std::string& what) { throw import_error(file, cell.line, what); };
  // Takes the first connection with that formal name. refuse throws, so the return below is never
  // reached.
  auto port = [&](const std::string& formal) {
    for (const auto& [f, actual] : cell.connections)
      if (f == formal) return actual;
    refuse("the cell " + cell.model + " has no connection for its port " + formal);
    return std::string();
  };
  cell_expansion out;
  if (const auto g = gates().find(cell.model); g != gates().end()) {
    std::vector<std::string> inputs;
    for (const std::string& formal : g->second.inputs) inputs.push_back(port(formal));
    out.covers.push_back(cover_of(inputs, port("Y"), g->second.f, cell.line));
    return out;
  }

  std::string family, code;
  // The result is ignored because an unsplittable name leaves family and code empty, and
  // read_flip_flop then fails.
  split_cell_name(cell.model, family, code);
  flip_flop ff;
  if (!read_flip_flop(family, code, ff)) {
    // Q is only for messages: "?" when absent, so the message is not replaced by a missing-port
    // refusal.
    const std::string q = [&] {
      for (const auto& [f, actual] : cell.connections)
        if (f == "Q") return actual;
      return std::string("?");
    }();
    if (family == "DLATCH" || family == "DLATCHSR" || family == "SR")
      refuse("register " + q + " is the level-sensitive latch " + cell.model +
             ": only registers clocked on an edge can be simulated one clock edge per reaction; "
             "change the design so that no latch is inferred");
    // DFF and DFFE reach this point only with codes that fit none of the forms read_flip_flop
    // accepts.
    if (family == "DFF" || family == "DFFE" || family == "DFFSR" || family == "DFFSRE" || family == "ALDFF" ||
        family == "ALDFFE")
      refuse("register " + q + " is the cell " + cell.model +
             ", with an asynchronous control: a reaction is one clock edge, with nothing in between; "
             "run yosys's async2sync (before dffunmap) to make it synchronous");
    refuse("the cell " + cell.model +
           " is not supported: map the design to simple gates or LUTs "
           "(yosys: abc -g AND,NAND,OR,NOR,XOR,XNOR,ANDNOT,ORNOT,MUX, or abc -lut 4)");
  }

  // Every flip-flop needs D, Q and C; a missing one refuses.
  const std::string d = port("D"), q = port("Q"), clock = port("C");
  latch l;
  l.q = q;
  l.type = ff.rising ? "re" : "fe";
  l.control = clock;
  l.line = cell.line;
  if (!ff.enable && !ff.reset) {
    l.d = d;
    out.latches.push_back(l);
    return out;
  }
  // Columns: D, then E, then R, then Q (each when the cell has it).
  std::vector<std::string> inputs{d};
  if (ff.enable) inputs.push_back(port("E"));
  if (ff.reset) inputs.push_back(port("R"));
  // Q is a column only when an enable can hold the value. Example: SDFF gives {D, R}, and SDFFE
  // gives {D, E, R, Q}.
  if (ff.enable) inputs.push_back(q);
  const truth next = [ff](const std::vector<bool>& x) {
    const bool data = x[0];
    const bool enabled = !ff.enable || x[1] == ff.enable_high;
    // The reset column follows the enable column when there is one.
    const bool reset = ff.reset && x[ff.enable ? 2 : 1] == ff.reset_high;
    const bool held = ff.enable && x.back();
    // Example with R = 1, E = 0: $_SDFFE_PP0P_ gives next 0, while $_SDFFCE_PP0P_ holds Q.
    if (ff.enable_over_reset) return enabled ? (reset ? ff.reset_value : data) : held;
    if (reset) return ff.reset_value;
    return enabled ? data : held;
  };
  // The cover drives next_name, which becomes the latch's data, so the reset and enable logic sits
  // before the latch.
  out.covers.push_back(cover_of(inputs, next_name, next, cell.line));
  l.d = next_name;
  out.latches.push_back(l);
  return out;
}
