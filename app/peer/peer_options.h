// quillet-peer's command line: the names it declares in the block, the
// vector file, the waits, and the block's name. A bad command line ends the
// program with status 2.
#pragma once
#include <string>
#include <vector>

struct peer_options {
  std::vector<std::string> inputs, outputs;
  std::string vector_file;  // empty or "-": standard input
  double timeout = 10, connect_timeout = 60;
  std::string block_name;
  bool help = false, version = false;
};

// The options, the names settled and checked against the block's limits;
// with help or version set nothing else is filled in.
peer_options read_peer_options(int argc, char** argv);

std::string peer_help_text();
std::string peer_version_text();
