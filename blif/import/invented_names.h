// Whether a signal's name was made up by a synthesis tool rather than
// written by the designer: such names are hidden wherever a design name
// exists, never made into buses, and listed only on request.
#pragma once

#include <string_view>

// True for yosys's and ABC's own names, as yosys writes them ("$abc$12$new_n5",
// "$procmux$3.Y", "cpu.$auto$x", a part "$..." anywhere in a dotted path),
// as the importer rewrites them into name characters ("_abc_12_new_n5_",
// "_procmux_3_Y", "_flatten_cpu__x_"), and ABC's own "new_n5_".
inline bool is_invented_name(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '$' || name.find(".$") != std::string_view::npos) return true;
  if (name.substr(0, 5) == "new_n" && name.size() > 5 && name[5] >= '0' && name[5] <= '9') return true;
  if (name[0] != '_') return false;
  // The importer's rewriting of "$word$..." is "_word_...".
  static constexpr std::string_view tool_words[] = {
      "abc_", "auto_",     "procmux_",    "procdff_", "flatten_", "techmap_", "opt_",     "memory_",
      "mem_", "ternary_",  "eq_",         "ne_",      "and_",     "or_",      "xor_",     "not_",
      "add_", "sub_",      "mux_",        "dff_",     "sdff_",    "adff_",    "reduce_",  "logic_",
      "shl_", "shr_",      "lt_",         "le_",      "gt_",      "ge_",      "paramod_", "0_",
      "1_",   "iopadmap_", "async2sync_", "alumacc_", "dffe_",    "sdffe_"};
  const std::string_view rest = name.substr(1);
  for (std::string_view word : tool_words)
    if (rest.substr(0, word.size()) == word) return true;
  return false;
}
