/*
 * Marks a name as invented when it is empty, starts with '$' or holds '.$'.
 */
#include "app/run/invented_names.h"

bool is_invented_name(std::string_view original) {
  return original.empty() || original.front() == '$' || original.find(".$") != std::string_view::npos;
}
