/*
 * Builds both getopt_long's table and the help text from one described_option list, keeping the
 * list's order.
 */
#include "util/option_table.h"

#include <string_view>

std::vector<option> getopt_table(std::span<const described_option> options) {
  std::vector<option> table;
  for (const described_option& o : options)
    if (o.name != nullptr) table.push_back({o.name, o.argument, nullptr, o.code});
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

std::string options_help(std::span<const described_option> options, std::size_t column) {
  const std::string indent(column, ' ');
  std::string text;
  for (const described_option& o : options) {
    if (o.help == nullptr) continue;
    std::string line = std::string("  ") + o.label;
    // A label shorter than column is padded out to it; a longer one takes a line of its own, and
    // the help starts on the next line at column.
    if (line.size() < column) {
      line.resize(column, ' ');
    } else {
      text += line + '\n';
      line = indent;
    }
    std::string_view help = o.help;
    // Each help line goes after the current prefix; a help ending in '\n' adds a final line of
    // spaces only.
    while (true) {
      const std::size_t end = help.find('\n');
      text += line;
      text += help.substr(0, end);
      text += '\n';
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      line = indent;
    }
  }
  return text;
}
