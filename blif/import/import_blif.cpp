#include "blif/import/import_blif.h"

#include "blif/import/flatten.h"
#include "blif/import/netlist_reader.h"

subset_text import_blif(std::istream& in, const std::string& file, const import_options& options) {
  std::vector<std::string> warnings;
  const netlist_file netlist = read_netlist(in, file, warnings);
  subset_options subset;
  subset.init = options.init;
  subset_text result = write_subset(flatten(netlist, options.top), file, subset);
  result.warnings.insert(result.warnings.begin(), warnings.begin(), warnings.end());
  return result;
}
