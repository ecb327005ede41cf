/*
 * Runs the importer's stages in turn: reading the netlist, flattening it, dropping dead logic and
 * writing the subset. Warnings from reading and from dead logic go ahead of the writer's own.
 */
#include "blif/import/import_blif.h"

#include "blif/import/dead_logic.h"
#include "blif/import/flatten.h"
#include "blif/import/netlist_reader.h"

subset_text import_blif(std::istream& in, const std::string& file, const import_options& options) {
  std::vector<std::string> warnings;
  const netlist_file netlist = read_netlist(in, file, warnings);
  subset_options subset;
  subset.init = options.init;
  flat_circuit flat = flatten(netlist, options.top);
  const std::vector<std::string> dropped = drop_dead_logic(flat.top, file);
  warnings.insert(warnings.end(), dropped.begin(), dropped.end());
  subset_text result = write_subset(flat, file, subset);
  result.warnings.insert(result.warnings.begin(), warnings.begin(), warnings.end());
  return result;
}
