/*
 * Writes each test text to a temporary file, runs read_blif on it, and copies the circuit's
 * declarations, automaton and model name, the status, the trace text and the captured standard
 * error into a blif_read. Every circuit read is pushed onto a vector that is never destroyed.
 * truth_table evaluates one signal's equation over all assignments of the chosen inputs, leaving
 * every other variable at 2.
 */
#include "tests/blif/blif_reader_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/read_blif.h"
#include "wood/Bddexpression.h"

namespace {

// Never destroyed: every circuit read stays reachable, as in the program.
std::vector<blif_circuit>* kept = new std::vector<blif_circuit>;

}  // namespace

std::string write_blif_file(const std::string& text) {
  // The process id and this counter keep names apart within one process and between death-test
  // child processes.
  static int counter = 0;
  std::string name = testing::TempDir() + "quillet_blif_" + std::to_string(getpid()) + "_" +
                     std::to_string(counter++) + ".blif";
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  return name;
}

namespace {

blif_read read_named(const std::string& name, int trace_mode, bool capture_err) {
  blif_read r;
  std::ifstream blif_stream(name, std::ios::binary);
  std::ostringstream trace;
  // Capture starts before read_blif and ends after it; with capture_err false, as in death tests,
  // err stays empty.
  if (capture_err) testing::internal::CaptureStderr();
  const blif_read_result read = read_blif(name, blif_stream, trace, trace_mode);
  kept->push_back(read.circuit);
  if (capture_err) r.err = testing::internal::GetCapturedStderr();
  r.declarations = read.circuit.declarations;
  r.automaton = read.circuit.automaton;
  r.model = read.circuit.model;
  r.status = read.status;
  r.trace = trace.str();
  return r;
}

}  // namespace

blif_read read_blif_text(const std::string& text, int trace_mode, bool capture_err) {
  std::string name = write_blif_file(text);
  blif_read r = read_named(name, trace_mode, capture_err);
  std::remove(name.c_str());
  return r;
}

blif_read read_blif_file(const std::string& file_name) { return read_named(file_name, 0, true); }

std::string truth_table(b_autom_dec* declarations, const std::string& signal,
                        const std::vector<std::string>& inputs) {
  bddpp_manager* manager = declarations->manager_associe();
  Bddexpressionwood* wood = declarations->wood_associee();
  Bddexpression* e = wood->exp_by_index(declarations->ident_associe(signal));
  if (e == nullptr) return "";
  std::string table;
  const std::size_t k = inputs.size();
  // For k = 2 inputs {a, b}, bits runs 0 to 3; bits = 2 (binary 10) gives a = 1, b = 0, because
  // the first input takes the highest bit.
  for (unsigned bits = 0; bits < (1u << k); ++bits) {
    std::vector<int> values(wood->Nb_bdd_vars(), 2);
    for (std::size_t i = 0; i < k; ++i)
      values[declarations->ident_associe(inputs[i])] = (bits >> (k - 1 - i)) & 1;
    table += static_cast<char>('0' + manager->Bdd_eval_for_literal(e->definition, values.data()));
  }
  return table;
}
