// The preparse's word loop: the file as whitespace-separated words, sorted
// into classes by a small state machine on the directive words.
#include <iostream>

#include "blif/class_blif_parser.h"

namespace {

enum preparse_state { BEFORE_MODEL, IN_MODEL, IN_INPUTS, IN_OUTPUTS, IN_NAMES, IN_LATCH, AFTER_END };

// Standard string extraction; at the end of the stream the buffer keeps the
// previous word. False on a read error.
bool extract(std::istream& in, std::string& word) {
  in >> word;
  return !in.bad();
}

}  // namespace

int blif_preparse_words(std::istream& in, blif_names& names) {
  preparse_state state = BEFORE_MODEL;
  std::string word;
  while (!in.eof()) {
    if (!extract(in, word)) return 0;
    if (word == "\\" && !extract(in, word)) return 0;
    switch (state) {
      case BEFORE_MODEL:
        if (word == ".model") state = IN_MODEL;
        break;
      case IN_MODEL:
        if (word == ".inputs") state = IN_INPUTS;
        else if (word == ".outputs") state = IN_OUTPUTS;
        else if (word == ".names") state = IN_NAMES;
        else if (word == ".latch") state = IN_LATCH;
        else if (word == ".end") state = AFTER_END;
        break;
      case IN_INPUTS:
        if (word == ".outputs") state = IN_OUTPUTS;
        else if (word == ".names") state = IN_NAMES;
        else if (word == ".latch") state = IN_LATCH;
        else if (word == ".end") state = AFTER_END;
        else names.inputs.insert(word);
        break;
      case IN_OUTPUTS:
        if (word == ".names") state = IN_NAMES;
        else if (word == ".latch") state = IN_LATCH;
        else if (word == ".end") state = AFTER_END;
        else names.outputs.insert(word);
        break;
      case IN_NAMES:
        if (word == ".end") {
          state = AFTER_END;
        } else if (word == ".latch") {
          state = IN_LATCH;
        } else if (word == ".names") {
        } else if (!word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-')) {
          // a cover row
        } else if (item_in(names.inputs, word) || item_in(names.outputs, word) ||
                   item_in(names.registers, word)) {
        } else {
          names.locals.insert(word);
        }
        break;
      case IN_LATCH:
        if (word == ".end") {
          state = AFTER_END;
        } else if (word == ".names") {
          state = IN_NAMES;
        } else {
          names.next_states.insert(word);
          names.next_state_list.push_back(word);
          if (!extract(in, word)) return 0;
          names.registers.insert(word);
          names.register_list.push_back(word);
          if (!extract(in, word)) return 0;  // the initial value, taken by the grammar
          state = IN_NAMES;
        }
        break;
      case AFTER_END:
        std::cerr << "preparsing file ..." << std::endl;
        break;
    }
  }
  // A register or next-state name met in a .names line before its .latch
  // line is no local.
  names.locals = priv(names.locals, names.registers);
  names.locals = priv(names.locals, names.next_states);
  return 1;
}
