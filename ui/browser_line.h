// Internal to ui: text lists interpret '@' codes at the start of a line;
// names and messages are shown as they are.
#pragma once
#include <string>

// The browser line that shows text literally: "@." (print the rest as it is)
// goes before a text that starts with '@'.
inline std::string browser_line(const std::string& text) {
  return !text.empty() && text[0] == '@' ? "@." + text : text;
}
