// quillet-peer: the other side of the shared I/O block. It creates the block,
// declares input and output names, and for every vector it reads publishes the
// inputs, waits for the simulator's answer and prints the outputs, one line per
// reaction. It ends the sharing and removes the block when its input ends, on
// an error and on an interrupt.
#include <iostream>
#include <string>

#include "app/peer/peer_block.h"
#include "app/peer/peer_options.h"
#include "app/peer/vector_answers.h"
#include "util/program_text.h"
#include "util/standard_descriptors.h"

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  const peer_options options = read_peer_options(argc, argv);
  if (options.help || options.version)
    return answer_requested_text(std::cout, options.help ? peer_help_text() : peer_version_text(),
                                 "quillet-peer: cannot write the standard output");
  const int fd = open_vectors(options);
  catch_interrupts();

  create_block(options.block_name, options.inputs, options.outputs);
  // One write: whoever waits for "ready" reads the whole line.
  std::cerr << "quillet-peer: shared block " + block_name() + " ready, " +
                   std::to_string(options.inputs.size()) + " inputs, " +
                   std::to_string(options.outputs.size()) + " outputs\n";
  std::cerr.flush();

  answer_vectors(fd, options);
  end_sharing_and_remove();
  return 0;
}
