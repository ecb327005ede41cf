/*
 * Collects the declared input and output names line by line. Each line is bounded, loses its
 * comment and trailing blanks, and sends its words to the set chosen by the first word of its
 * logical line. A continued line keeps that set without reading a keyword.
 */
#include "util/blif_name_lists.h"

#include <sstream>

#include "util/bounded_lines.h"

std::string read_blif_name_lists(std::istream& in, const std::string& source, blif_name_lists& names) {
  bounded_lines lines(in);
  std::string line;
  // The list the current logical line adds to, while its lines continue.
  std::set<std::string>* target = nullptr;
  bool continued = false;
  for (bounded_lines::result got; (got = lines.next(line)) != bounded_lines::end;) {
    if (got != bounded_lines::line) return located_line_failure(source, lines);
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    const bool continues = !line.empty() && line.back() == '\\';
    if (continues) line.pop_back();
    std::istringstream words(line);
    std::string word;
    if (!continued) {
      if (!(words >> word)) continue;
      if (word == ".end") break;
      // Any other keyword, such as .names, sets no target, so its words and those of its continued
      // lines are skipped.
      target = word == ".inputs" ? &names.inputs : word == ".outputs" ? &names.outputs : nullptr;
    }
    continued = continues;
    if (target == nullptr) continue;
    while (words >> word) target->insert(word);
  }
  return "";
}
