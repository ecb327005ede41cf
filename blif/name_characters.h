// The characters our scanner keeps in a signal name: a letter, "@" or "_"
// first, then letters, digits, "@" and "_". The reader refuses a declared
// name with any other character, and the importer rewrites such names.
#pragma once

#include <string>

inline bool starts_name(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@' || c == '_';
}

inline bool in_name(unsigned char c) { return starts_name(c) || (c >= '0' && c <= '9'); }

// Whether the scanner reads word whole as one name.
inline bool is_whole_name(const std::string& word) {
  if (word.empty() || !starts_name(static_cast<unsigned char>(word[0]))) return false;
  for (char c : word)
    if (!in_name(static_cast<unsigned char>(c))) return false;
  return true;
}
