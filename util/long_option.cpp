/*
 * Checks the argument against the first options entry with the given code; if no entry has that
 * code, the result is false.
 */
#include "util/long_option.h"

#include <cstring>

bool named_in_full(const char* typed, const option* options, int code, bool value_attached) {
  for (const option* o = options; o->name != nullptr; ++o) {
    if (o->val != code) continue;
    if (std::strncmp(typed, "--", 2) != 0) return false;
    const char* name = typed + 2;
    const std::size_t length = std::strlen(o->name);
    if (std::strncmp(name, o->name, length) != 0) return false;
    // "--vectorsX" passes the prefix compare but fails here.
    return name[length] == '\0' || (value_attached && name[length] == '=');
  }
  return false;
}
