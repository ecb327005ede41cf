// libFuzzer target over the whole BLIF reader, called as the driver calls
// it: any byte sequence must give an automaton, or a message and one of the
// reader's exit statuses (1, or 2 for the scanner), never a crash nor an
// internal error that the reader reports and goes past. The
// program's exits are turned into an exception here so that one process can
// read many inputs; everything a read created is released after it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "blif/read_blif.h"
#include "util/fatal.h"

namespace {

struct program_exit {
  int status;
};

void throw_program_exit(int status) { throw program_exit{status}; }

const std::string& input_file_name() {
  static const std::string name = "/tmp/quillet_blif_fuzz_" + std::to_string(getpid()) + ".blif";
  return name;
}

// What the reader writes on the standard error stream, for one input.
std::ostringstream& diagnostics() {
  static std::ostringstream text;
  return text;
}

// A read that the code itself found inconsistent: a fault when the read
// still succeeds (a refusal that follows one is the answer the input gets).
bool internal_error() { return diagnostics().str().find("INTERNAL ERROR") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  set_fatal_hook(throw_program_exit);
  std::cerr.rdbuf(diagnostics().rdbuf());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& name = input_file_name();
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::ifstream blif_stream(name, std::ios::binary);
  std::ostringstream trace;
  diagnostics().str("");
  try {
    blif_read_result read = read_blif(name, blif_stream, trace);
    if (read.status != 0 && read.status != 1) std::abort();
    if (read.status == 0 && read.circuit.automaton == nullptr) std::abort();
    if (read.status == 0 && internal_error()) std::abort();
    release_circuit(read.circuit);
  } catch (const program_exit& e) {
    // The read released what it had built before the exit left it.
    if (e.status != 1 && e.status != 2) std::abort();
  }
  return 0;
}
