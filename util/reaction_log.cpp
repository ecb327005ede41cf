/*
 * Writes the request and result blocks, pairing each name with the value at the same index.
 */
#include "util/reaction_log.h"

void write_request_block(std::ostream& log, const std::vector<std::string>& input_names, const int* inputs) {
  log << "REQUEST REACTION WITH" << std::endl;
  for (std::size_t i = 0; i < input_names.size(); ++i)
    log << "- Input: " << input_names[i] << "= " << inputs[i] << std::endl;
}

void write_result_block(std::ostream& log, const std::vector<std::string>& output_names, const int* outputs) {
  log << "RESULT" << std::endl;
  for (std::size_t i = 0; i < output_names.size(); ++i)
    log << "- Output: " << output_names[i] << "= " << outputs[i] << std::endl;
  // Only the dash line uses '\n' and an explicit flush; the other lines flush through endl.
  log << "-----------------------------\n" << std::flush;
}
