// A BLIF file as tools write it, before anything is turned into our subset:
// its models with their ports, covers, latches, instances and connections,
// each with the line it came from. Values only; the file owns its models.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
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

  // The first model of that name, or nullptr. A file may hold tens of
  // thousands of models and a .subckt in each, so names are looked up in an
  // index, made on the first look-up and again whenever models were added or
  // removed since (a model's name is not changed once it is read).
  const model* find(const std::string& name) const {
    if (indexed_ != models.size()) {
      index_.clear();
      for (std::size_t i = 0; i < models.size(); ++i) index_.emplace(models[i].name, i);
      indexed_ = models.size();
    }
    const auto at = index_.find(name);
    return at == index_.end() ? nullptr : &models[at->second];
  }

 private:
  mutable std::unordered_map<std::string, std::size_t> index_;  // name -> position in models
  mutable std::size_t indexed_ = 0;                             // models.size() when index_ was made
};
