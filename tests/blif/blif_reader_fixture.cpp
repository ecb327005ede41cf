#include "tests/blif/blif_reader_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "wood/Bddexpression.h"

namespace {

// The streams behind a reader's scanner, kept with it.
struct kept_read {
  class_blif_parser* reader;
  std::ifstream* blif_stream;
  std::ostringstream* trace;
};

// Never destroyed: what the reader created stays reachable, as in the program.
std::vector<kept_read>* kept = new std::vector<kept_read>;

}  // namespace

std::string write_blif_file(const std::string& text) {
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
  auto* blif_stream = new std::ifstream(name, std::ios::binary);
  auto* trace = new std::ostringstream;
  if (capture_err) testing::internal::CaptureStderr();
  r.reader = new class_blif_parser();
  r.reader->lexer = new blifFlexLexer(blif_stream, trace);
  r.reader->preparse(name.c_str());
  r.reader->lexer->yyrestart(blif_stream);
  r.status = r.reader->parse(trace, trace_mode);
  if (capture_err) r.err = testing::internal::GetCapturedStderr();
  r.trace = trace->str();
  kept->push_back({r.reader, blif_stream, trace});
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

std::string truth_table(class_blif_parser* reader, const std::string& signal,
                        const std::vector<std::string>& inputs) {
  b_autom_dec* declarations = reader->declarations;
  bddpp_manager* manager = declarations->manager_associe();
  Bddexpressionwood* wood = declarations->wood_associee();
  Bddexpression* e = wood->exp_by_index(declarations->ident_associe(signal));
  if (e == nullptr) return "";
  std::string table;
  const std::size_t k = inputs.size();
  for (unsigned bits = 0; bits < (1u << k); ++bits) {
    std::vector<int> values(wood->Nb_bdd_vars(), 2);
    for (std::size_t i = 0; i < k; ++i)
      values[declarations->ident_associe(inputs[i])] = (bits >> (k - 1 - i)) & 1;
    table += static_cast<char>('0' + manager->Bdd_eval_for_literal(e->definition, values.data()));
  }
  return table;
}
