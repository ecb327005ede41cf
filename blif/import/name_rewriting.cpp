/*
 * Fits the file's names to the reader's name characters. Names read whole are reserved first.
 * Every other name then gets its rewritten form, with a number appended when that form clashes
 * with a name already taken.
 */
#include "blif/import/name_rewriting.h"

#include "blif/name_characters.h"

std::string name_characters_only(const std::string& name) {
  std::string out;
  for (char c : name) out += in_name(static_cast<unsigned char>(c)) ? c : '_';
  if (out.empty() || !starts_name(static_cast<unsigned char>(out[0]))) out.insert(0, "_");
  return out;
}

name_rewriting::name_rewriting(const std::vector<std::string>& names,
                               const std::set<std::string>& generated) {
  // Names read whole are kept first, so that a rewritten name never takes
  // the place of one the file already uses.
  for (const std::string& n : names)
    if (is_whole_name(n) && generated.count(n) == 0 && new_name_.emplace(n, n).second) used_.insert(n);
  // A generated name gets a new name here too, but no rewritten entry, so only the file's own
  // names are reported.
  for (const std::string& n : names) {
    if (new_name_.count(n) != 0) continue;
    const std::string made = fresh(n);
    new_name_.emplace(n, made);
    if (generated.count(n) == 0) rewritten_.emplace_back(made, n);
  }
}

std::string name_rewriting::fresh(const std::string& wanted) {
  std::string base = name_characters_only(wanted);
  if (used_.insert(base).second) return base;
  // With "q_3_" taken, the first clash yields "q_3_1" and the next "q_3_2". k persists per base,
  // so each search resumes past the numbers already given out.
  unsigned long& k = last_number_[base];
  std::string candidate;
  do candidate = base + std::to_string(++k);
  while (used_.count(candidate) != 0);
  used_.insert(candidate);
  return candidate;
}
