// What the tests of the quillet-run program share: the small counter they
// run most, what one run of the program gives back, and a fixture that runs
// it in a temporary folder.
#pragma once
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/run/temp_dir_test.h"

inline const char* const counter_blif = R"(.model counter
.inputs en
.outputs q0 q1 carry
.latch n0 r0 0
.latch n1 r1 0
.names en r0 n0
10 1
01 1
.names en r0 r1 n1
0-1 1
-01 1
110 1
.names r0 q0
1 1
.names r1 q1
1 1
.names en r0 r1 carry
111 1
.end
)";

struct result {
  int status;
  std::string out, err;
};

class QuilletRun : public temp_dir_test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name) << text;
    return path(name);
  }
  std::string read(const std::string& name) const { return read_file(dir_ / name); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the program in the test's folder, standard input from a file;
  // shell runs first in the same shell (limits), output replaces the
  // standard output's file.
  result run(const std::vector<std::string>& args, const std::string& input = "",
             const std::string& shell = "", const std::string& output = "stdout.txt") const {
    std::string command = "cd '" + dir_.string() + "' && " + shell + " '" QUILLET_RUN_PATH "'";
    for (const auto& a : args) command += " '" + a + "'";
    write("stdin.txt", input);
    command += " <stdin.txt >" + output + " 2>stderr.txt";
    const int raw = std::system(command.c_str());
    result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read("stdout.txt"), read("stderr.txt")};
    std::filesystem::remove(dir_ / "stdin.txt");
    std::filesystem::remove(dir_ / "stdout.txt");
    std::filesystem::remove(dir_ / "stderr.txt");
    return r;
  }
};
