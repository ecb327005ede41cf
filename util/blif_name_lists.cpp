#include "util/blif_name_lists.h"

#include <sstream>

namespace {

// The text with its comments removed and its continued lines joined: one
// logical line per line.
std::string logical_lines(std::istream& in) {
  std::string text, line;
  while (std::getline(in, line)) {
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    if (!line.empty() && line.back() == '\\') {
      line.back() = ' ';
      text += line;
    } else {
      text += line + '\n';
    }
  }
  return text;
}

}  // namespace

bool read_blif_name_lists(std::istream& in, blif_name_lists& names) {
  std::istringstream lines(logical_lines(in));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword, word;
    if (!(words >> keyword)) continue;
    if (keyword == ".end") break;
    std::set<std::string>* target = keyword == ".inputs"    ? &names.inputs
                                    : keyword == ".outputs" ? &names.outputs
                                                            : nullptr;
    if (target == nullptr) continue;
    while (words >> word) target->insert(word);
  }
  return !in.bad();
}
