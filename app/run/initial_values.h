// The initial values of registers a run asks for (--init, and the session's
// init after them): "x" starts unknown the registers the name map marks as
// given no initial value by the design (its ".uninit" lines), or every
// register of a circuit without a map; "NAME=V" (V: 0, 1 or x) sets the
// registers, or buses of registers, that NAME names or matches, after the
// ones before it.
#pragma once
#include <string>
#include <vector>

#include "app/run/buses.h"

class reaction_driver;
class signal_table;

// Sets the driver's registers as inits say (map_text: the map's text, ""
// when has_map is false). "" or why an init is refused (a NAME matching
// no register).
std::string apply_initial_values(reaction_driver& driver, const signal_table& table,
                                 const std::vector<bus>& buses, bool has_map, const std::string& map_text,
                                 const std::vector<std::string>& inits);
