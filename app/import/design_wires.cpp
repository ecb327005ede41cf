/*
 * Parses yosys's JSON netlist with nlohmann::json and turns the chosen module's netnames into
 * design_wire records. A module whose top attribute is set wins; if several are set, the last one
 * in iteration order wins; if none is, the first module is used. Each wire's bits become net
 * numbers, or the zero, one or undefined markers.
 */
#include "app/import/design_wires.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

// Integers are net numbers and the strings "0" and "1" are constant bits; any other string or JSON
// type maps to undefined.
long bit_of(const nlohmann::json& bit) {
  if (bit.is_number_integer()) return bit.get<long>();
  const std::string constant = bit.is_string() ? bit.get<std::string>() : "";
  if (constant == "0") return design_wire::zero;
  if (constant == "1") return design_wire::one;
  return design_wire::undefined;
}

bool is_top(const nlohmann::json& module) {
  const auto attributes = module.find("attributes");
  if (attributes == module.end() || !attributes->is_object()) return false;
  const auto top = attributes->find("top");
  if (top == attributes->end()) return false;
  // yosys writes attribute values as binary digits, or as numbers.
  if (top->is_string()) return top->get<std::string>().find('1') != std::string::npos;
  return top->is_number() && top->get<long>() != 0;
}

}  // namespace

design_nets read_design_wires(std::istream& in) {
  nlohmann::json netlist;
  try {
    netlist = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("yosys's list of wires cannot be read: ") + e.what());
  }
  const auto modules = netlist.find("modules");
  if (modules == netlist.end() || !modules->is_object() || modules->empty())
    throw std::runtime_error("yosys's list of wires holds no module");
  const nlohmann::json* chosen = &modules->begin().value();
  for (const auto& [name, module] : modules->items())
    if (is_top(module)) chosen = &module;
  design_nets design;
  const auto netnames = chosen->find("netnames");
  // A module without netnames yields an empty design, not an error.
  if (netnames == chosen->end() || !netnames->is_object()) return design;
  for (const auto& [name, wire] : netnames->items()) {
    design_wire w;
    w.name = name;
    w.offset = wire.value("offset", 0L);
    w.upto = wire.value("upto", 0L) != 0;
    w.invented = wire.value("hide_name", 0L) != 0;
    const auto bits = wire.find("bits");
    // A wire with no bits is left out of the design entirely.
    if (bits == wire.end() || !bits->is_array() || bits->empty()) continue;
    for (const auto& b : *bits) w.bits.push_back(bit_of(b));
    design.wires.push_back(std::move(w));
  }
  return design;
}

std::string design_wires_steps(const std::string& path) {
  // write_json runs between a save and a load of the design, so deleting the cells affects only
  // the written file.
  return "opt_clean; design -save quillet_named; delete c:*; write_json " + path +
         "; design -load quillet_named";
}
