/* BLIF grammar. Every reduction writes its trace line first (when the
   reader's trace mode is 1), then does its work: a .names block becomes an
   equation of the wood, a .latch line stores its register's initial value,
   and .end keeps the model's name and builds the automaton. The first syntax error ends the parse. */

%define api.pure full
%define api.prefix {blif}
%define parse.error verbose

%code requires {
#include <list>
#include <string>
}

%code {
#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "bdd/bddpp.h"
#include "blif/class_blif_parser.h"
#include "blif/class_equation_blif.h"
#include "blif/scanner_position.h"

int bliflex(BLIFSTYPE* value);
void bliferror(const char* msg);

namespace {

void trace(int a, int b, const char* msg) {
  if (pblif_parser->trace_mode == 1) blif_trace_line(a, b, msg, pblif_parser->log_stream);
}

// Ends the program on a cover that cannot be converted, with the
// message naming its signal, pointing at the row at fault.
[[noreturn]] void refuse_cover(const class_equation_blif& equation, class_equation_blif::cover_fault fault) {
  std::cerr << equation.fault_text(fault) << std::endl;
  const std::vector<source_location>& rows = pblif_parser->places.rows;
  pblif_parser->refusals.push_back(
      {fault.row < rows.size() ? rows[fault.row] : source_location{pblif_parser->places.block_line, 0},
       equation.fault_place_text(fault)});
  pblif_parser->give_up();
}

// Converts one .names block into an equation of the wood, and notes the
// lines of its names. The block's lists are handed over to the equation
// (the grammar drops them next).
void convert_block(std::list<std::string>& names, std::list<std::list<int>>& rows) {
  class_equation_blif equation;
  equation.vars.swap(names);
  equation.pla.swap(rows);
  const class_equation_blif::cover_fault fault = equation.first_fault();
  if (fault.kind != class_equation_blif::cover_fault::none) refuse_cover(equation, fault);
  std::vector<long> indices;
  equation.bddexpression_convert(pblif_parser->declarations->wood_associee(), &indices);
  const class_blif_parser::grammar_places& places = pblif_parser->places;
  for (std::size_t i = 0; i + 1 < indices.size(); ++i)
    pblif_parser->lines.used(indices[i], i < places.names.size() ? places.names[i].line : places.block_line);
  if (!indices.empty()) pblif_parser->lines.defined(indices.back(), places.block_line);
}

// Notes the lines where the names of the list in hand are used (outputs,
// whose declaration is their first use).
void note_uses(const std::list<std::string>& names) {
  std::size_t i = 0;
  for (const std::string& name : names) {
    const std::vector<source_location>& name_places = pblif_parser->places.names;
    if (i < name_places.size())
      pblif_parser->lines.used(pblif_parser->declarations->ident_associe(name), name_places[i].line);
    ++i;
  }
}

// Stores the initial value of a register. A name that is not a register
// here can only come from a name the scanner cut differently from the
// preparse (a name with characters outside identifiers): refused.
void record_latch(const std::string& register_name, const std::string& value) {
  b_autom_dec* declarations = pblif_parser->declarations;
  long i = declarations->ident_associe(register_name);
  if (i < 0 || i >= declarations->nb_state_vars) {
    std::cerr << "error in blif definition about " << register_name
              << " latch: not a declared register" << std::endl;
    pblif_parser->refusals.push_back({pblif_parser->places.latch_register,
                                      register_name + " is not a register here: the word pass read this "
                                                      ".latch line otherwise"});
    pblif_parser->give_up();
  }
  pblif_parser->initial_values[i] = value == "0" ? 0 : 1;
}

// A .latch line uses its next-state name.
void note_latch_use(const std::string& next_state_name) {
  pblif_parser->lines.used(pblif_parser->declarations->ident_associe(next_state_name),
                           pblif_parser->places.latch_next.line);
}

void build_automaton() {
  b_autom_dec* declarations = pblif_parser->declarations;
  bddpp_manager* manager = declarations->manager_associe();
  bdd one = manager->Bdd_one();
  bdd zero = manager->Bdd_zero();
  pblif_parser->automaton = new b_automaton(declarations, pblif_parser->initial_values, one, zero);
  if (pblif_parser->progress != nullptr) *pblif_parser->progress << "parsing terminated ..." << std::endl;
  pblif_parser->preparse_ok = 0;
}

}  // namespace
}

%union {
  std::string* str;
  std::list<std::string>* names;
  int value;
  std::list<int>* row;
  std::list<std::list<int>>* rows;
}

%token TOKEN_EOF 0 "$end"
%token TOKEN_NL TOKEN_model TOKEN_inputs TOKEN_outputs TOKEN_latch TOKEN_names
%token TOKEN_end TOKEN_ZERO TOKEN_ONE TOKEN_indif TOKEN_ident

%type <str> nom_declaration ident next_var actual_var initial_value nom_circuit
%type <names> ident_list declaration_bool
%type <value> value
%type <row> prod value_list
%type <rows> prod_list

%destructor { delete $$; } <str> <names> <row> <rows>

%start boolean_automaton

%%

boolean_automaton
  : {
      if (pblif_parser->preparse_ok != 1) {
        std::cerr << "preparsing of blif file failed ! aborting ..." << std::endl;
        pblif_parser->give_up();
      }
    }
    nom_declaration input_declarations output_declarations equations_list TOKEN_end
    { trace(1, 1, "definition finale"); pblif_parser->model = std::move(*$2); delete $2;
      build_automaton(); }
  ;

nom_declaration
  : TOKEN_model nom_circuit     { trace(2, 1, "definition nom declaration"); $$ = $2; }
  ;

input_declarations
  : %empty                      { trace(3, 1, "definition liste inputs vide"); }
  | TOKEN_inputs ident_list     { trace(3, 2, "definition liste inputs"); delete $2; }
  ;

output_declarations
  : %empty                      { trace(4, 1, "definition liste output vide"); }
  | TOKEN_outputs ident_list    { trace(4, 2, "definition liste output"); note_uses(*$2); delete $2; }
  ;

ident_list
  : ident                       { trace(5, 1, "creation liste ident");
                                  $$ = new std::list<std::string>{std::move(*$1)}; delete $1;
                                  pblif_parser->places.names.assign(1, pblif_parser->places.token); }
  | ident_list ident            { trace(5, 2, "ajout ident liste");
                                  $1->push_back(std::move(*$2)); delete $2; $$ = $1;
                                  pblif_parser->places.names.push_back(pblif_parser->places.token); }
  ;

ident
  : TOKEN_ident                 { const char* text = pblif_parser->lexer->YYText();
                                  trace(6, 1, text); $$ = new std::string(text); }
  ;

equations_list
  : %empty                      { trace(7, 1, "equation booleenne gen seule"); }
  | equations_list equation     { trace(7, 2, "ajout equation gen liste"); }
  ;

equation
  : equation_latch              { trace(8, 1, "equation de latch"); }
  | equation_bool               { trace(8, 1, "equation boolenne"); }
  ;

equation_latch
  : TOKEN_latch next_var actual_var initial_value
                                { trace(9, 1, "def equation latch"); record_latch(*$3, *$4);
                                  note_latch_use(*$2); delete $2; delete $3; delete $4; }
  ;

equation_bool
  : declaration_bool TOKEN_NL prod_list TOKEN_NL
                                { trace(10, 1, "def equation bool"); convert_block(*$1, *$3);
                                  delete $1; delete $3; }
  | declaration_bool TOKEN_NL   { trace(10, 2, "def equation bool restreinte");
                                  std::list<std::list<int>> no_rows;
                                  convert_block(*$1, no_rows); delete $1; }
  ;

declaration_bool
  : TOKEN_names ident_list      { trace(11, 1, "def declaration bool"); $$ = $2;
                                  pblif_parser->places.block_line = pblif_parser->places.names_line;
                                  pblif_parser->places.rows.clear(); }
  ;

next_var
  : ident                       { trace(12, 1, "def var suivante"); $$ = $1;
                                  pblif_parser->places.latch_next = pblif_parser->places.token; }
  ;

actual_var
  : ident                       { trace(13, 1, "def var actuelle"); $$ = $1;
                                  pblif_parser->places.latch_register = pblif_parser->places.token; }
  ;

initial_value
  : TOKEN_ZERO                  { trace(14, 1, "valeur initiale 0"); $$ = new std::string("0"); }
  | TOKEN_ONE                   { trace(14, 2, "valeur initiale 1"); $$ = new std::string("1"); }
  ;

prod_list
  : prod                        { trace(15, 1, "premier produit");
                                  $$ = new std::list<std::list<int>>{std::move(*$1)}; delete $1; }
  | prod_list TOKEN_NL prod     { trace(15, 2, "OR produit");
                                  $1->push_back(std::move(*$3)); delete $3; $$ = $1; }
  ;

prod
  : value_list                  { trace(16, 1, "produit"); $$ = $1; }
  ;

value_list
  : value                       { trace(17, 1, " liste de var a 1 element"); $$ = new std::list<int>{$1};
                                  pblif_parser->places.rows.push_back(pblif_parser->places.token); }
  | value_list value            { trace(17, 2, " add var liste"); $1->push_back($2); $$ = $1; }
  ;

value
  : TOKEN_ZERO                  { trace(18, 1, "operateur ``0 logique''"); $$ = 0; }
  | TOKEN_ONE                   { trace(18, 2, "operateur ``1 logique''"); $$ = 1; }
  | TOKEN_indif                 { trace(18, 3, "indiferent detecte :"); $$ = 2; }
  ;

nom_circuit
  : ident                       { trace(19, 1, "nom circuit"); $$ = $1; }
  ;

%%

int bliflex(BLIFSTYPE* /*value*/) {
  const int token = pblif_parser->lexer->yylex();
  class_blif_parser::grammar_places& places = pblif_parser->places;
  places.token = token == TOKEN_EOF ? blif_scanner_position() : blif_scanner_match_start();
  if (token == TOKEN_names) places.names_line = places.token.line;
  return token;
}

namespace {

// The grammar's message with its token names in words: "unexpected
// TOKEN_ZERO" reads "unexpected "0"".
std::string in_words(std::string message) {
  static const char* const words[][2] = {
      {"TOKEN_NL", "end of line"},  {"TOKEN_model", "\".model\""},   {"TOKEN_inputs", "\".inputs\""},
      {"TOKEN_outputs", "\".outputs\""}, {"TOKEN_latch", "\".latch\""}, {"TOKEN_names", "\".names\""},
      {"TOKEN_end", "\".end\""},   {"TOKEN_ZERO", "\"0\""},           {"TOKEN_ONE", "\"1\""},
      {"TOKEN_indif", "\"-\""},    {"TOKEN_ident", "a name"},          {"$end", "end of file"},
  };
  std::string result;
  std::size_t from = 0;
  while (from < message.size()) {
    std::size_t next = message.size();
    const char* word = nullptr;
    const char* replacement = nullptr;
    for (const auto& w : words) {  // no name is the start of another
      const std::size_t at = message.find(w[0], from);
      if (at < next) {
        next = at;
        word = w[0];
        replacement = w[1];
      }
    }
    result.append(message, from, next - from);
    if (word == nullptr) break;
    result += replacement;
    from = next + std::strlen(word);
  }
  return result;
}

}  // namespace

void bliferror(const char* msg) {
  std::cerr << msg << std::endl;
  pblif_parser->refusals.push_back({pblif_parser->places.token, in_words(msg)});
}
