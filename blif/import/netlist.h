// A BLIF file as tools write it, before anything is turned into our subset:
// its models with their ports, covers, latches, instances and connections,
// each with the line it came from. Values only; the file owns its models.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A .names block: names.back() is the signal it defines. Each row holds one
// character per input column followed by the output character ('0' or '1').
struct cover {
  std::vector<std::string> names;
  std::vector<std::string> rows;
  long line = 0;
};

// A .latch line. type is "re", "fe", "ah", "al", "as" or empty (no type);
// control is the clock signal (empty for none); init is '0', '1', '2', '3'
// or 0 when the line gives none.
struct latch {
  std::string d;
  std::string q;
  std::string type;
  std::string control;
  char init = 0;
  long line = 0;
};

// A .subckt (or .gate) line: the model it instantiates and its formal=actual
// pairs, with the instance name a following .cname gives.
struct instance {
  std::string model;
  std::vector<std::pair<std::string, std::string>> connections;
  std::string name;
  long line = 0;
};

struct model {
  std::string name;
  long line = 0;
  bool black_box = false;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  long inputs_line = 0;
  long outputs_line = 0;
  std::vector<cover> covers;  // .conn A B is kept as the buffer cover of B
  std::vector<latch> latches;
  std::vector<instance> instances;
};

struct netlist_file {
  std::string file;  // for messages
  std::vector<model> models;

  // The model of that name, or nullptr.
  const model* find(const std::string& name) const {
    for (const model& m : models)
      if (m.name == name) return &m;
    return nullptr;
  }
};
