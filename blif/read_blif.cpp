#include "blif/read_blif.h"

#include <sys/stat.h>

#include <memory>
#include <new>
#include <utility>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "blif/blif_text_copy.h"
#include "blif/class_blif_parser.h"

namespace {

// Whether the circuit can be read twice by name: a regular file (through
// any links). Anything else, or a name that cannot be looked at, is read
// once into memory.
bool is_regular_file(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The scanner and the parser for the duration of one read. The parser's
// own leftovers (the initial values, copied by the automaton, and the
// in-memory copy) go with it; the scanner goes first, as it reads the copy.
struct reading {
  std::unique_ptr<class_blif_parser> parser = std::make_unique<class_blif_parser>();
  std::unique_ptr<blifFlexLexer> scanner;
  ~reading() {
    scanner.reset();
    delete parser->text_copy;
    delete[] parser->initial_values;
  }
  blif_circuit circuit() const { return {parser->declarations, parser->automaton, parser->model, {}}; }
};

}  // namespace

blif_read_result read_blif(const std::string& file_name, std::istream& circuit, std::ostream& trace_log,
                           int trace_mode, const blif_refusal_handler& on_refusal, std::ostream* progress) {
  blif_read_result result;
  reading r;
  r.parser->on_refusal = on_refusal;
  try {
    r.scanner = std::make_unique<blifFlexLexer>(&circuit, &trace_log);
    r.parser->lexer = r.scanner.get();
    r.parser->progress = progress;
    if (is_regular_file(file_name)) {
      r.parser->preparse(file_name.c_str());
      r.scanner->yyrestart(&circuit);
    } else {
      r.parser->preparse_once(circuit, file_name.c_str());
      r.scanner->yyrestart(r.parser->second_pass());
    }
    result.status = r.parser->parse(&trace_log, trace_mode);
  } catch (const std::bad_alloc&) {
    blif_circuit partial = r.circuit();
    release_circuit(partial);
    result.failure = "out of memory while reading " + file_name + "\n";
    return result;
  } catch (...) {
    blif_circuit partial = r.circuit();
    release_circuit(partial);
    throw;
  }
  result.circuit = r.circuit();
  result.circuit.lines = std::move(r.parser->lines);
  if (result.status != 0) {
    result.failure = "parse error in file " + file_name + "\n";
    if (!r.parser->refusals.empty()) result.refusal = r.parser->refusals.back();
  }
  return result;
}

void release_circuit(blif_circuit& circuit) {
  // The automaton uses the declarations' names and wood: it goes first.
  delete circuit.automaton;
  delete circuit.declarations;
  circuit = blif_circuit{};
}
