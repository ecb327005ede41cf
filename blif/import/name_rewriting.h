// The names of the circuit as our reader can read them. A name the scanner
// reads whole is kept; any other has each character outside the name
// characters turned into "_" ("q[3]" becomes "q_3_"), and one that then
// meets a name already in use gets the smallest free number appended.
// Names the importer made itself are fitted the same way but not reported.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// name with each character outside the name characters as "_", and a "_"
// in front when it would start with a digit.
std::string name_characters_only(const std::string& name);

class name_rewriting {
 public:
  // names: every signal, in the order the new names are given out.
  name_rewriting(const std::vector<std::string>& names, const std::set<std::string>& generated);

  // The new name of a signal given to the constructor.
  const std::string& operator()(const std::string& old) const { return new_name_.at(old); }
  // A name not in use yet, made from wanted, and taken from now on.
  std::string fresh(const std::string& wanted);
  // The names of the file that were rewritten, as (new, old), in order.
  const std::vector<std::pair<std::string, std::string>>& rewritten() const { return rewritten_; }

 private:
  std::unordered_map<std::string, std::string> new_name_;
  std::unordered_set<std::string> used_;
  // Per base, the number its last clash took: names are only ever taken,
  // so the smallest free number never goes down, and the search for the
  // next one starts there (thousands of names may share one base).
  std::unordered_map<std::string, unsigned long> last_number_;
  std::vector<std::pair<std::string, std::string>> rewritten_;
};
