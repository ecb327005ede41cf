// Which names of a design are its own and which synthesis made up: the
// waveform records the design's names and leaves the made-up ones out.
#pragma once
#include <string_view>

// A name yosys or ABC made ($abc$..., $procmux$..., $flatten\u.$0\x) starts
// with '$', at the top or at any level of the hierarchy ("u.$auto$12").
bool is_invented_name(std::string_view original);
