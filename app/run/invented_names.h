// Which names of a design are its own and which synthesis made up: the
// waveform records the design's names and leaves the made-up ones out.
#pragma once
#include <string_view>

// Whether yosys or ABC made the name: a '$' starts it or one of its levels ($abc$7$n1, u.$auto$12).
bool is_invented_name(std::string_view original);
