/*
 * Splits text at each separator, keeping or dropping empty items.
 */
#include "util/split_list.h"

std::vector<std::string> split_list(std::string_view text, char separator, empty_items empty) {
  std::vector<std::string> items;
  // Empty text gives no items even when empties are kept, while "," with kept gives two empty
  // items.
  if (text.empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    const std::string_view item = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!item.empty() || empty == empty_items::kept) items.emplace_back(item);
    if (end == std::string_view::npos) return items;
    start = end + 1;
  }
}
