// The blocks of the reaction log (quillet -chrono, quillet-run --chrono): the
// inputs of a reaction requested through the shared block, and the outputs
// of every reaction computed. Each line is flushed as it is written, so that
// a log cut short by a stop ends with whole lines.
#pragma once
#include <ostream>
#include <string>
#include <vector>

// "REQUEST REACTION WITH", then "- Input: NAME= V" for each input in order.
void write_request_block(std::ostream& log, const std::vector<std::string>& input_names, const int* inputs);

// "RESULT", then "- Output: NAME= V" for each output in order, then a line
// of 29 dashes.
void write_result_block(std::ostream& log, const std::vector<std::string>& output_names, const int* outputs);
