// Whole circuit files: the examples and the benchmark circuits read without
// error and give the classes that a plain line reading of the file gives.
// The benchmark directory comes from QUILLET_BENCH_BLIF_DIR; files at or above
// QUILLET_FILES_MIN_BYTES and below QUILLET_FILES_MAX_BYTES are taken, so the
// big ones can run as a separate program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "tests/blif/blif_reader_fixture.h"
#include "wood/Bddexpression.h"

namespace {

namespace fs = std::filesystem;

// The classes of a file as a plain line reading finds them.
struct expected_classes {
  // Each set holds the names from one directive kind; defined holds the last name of each .names
  // line.
  std::set<std::string> inputs, outputs, registers, next_states, locals, defined;
  int latch_lines = 0;
};

expected_classes read_classes(const std::string& file_name) {
  expected_classes c;
  std::ifstream in(file_name);
  std::string line;
  std::set<std::string> in_names;
  while (std::getline(in, line)) {
    // Everything after '#' is dropped, and the first word decides the directive.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string directive, w;
    words >> directive;
    std::vector<std::string> rest;
    while (words >> w) rest.push_back(w);
    if (directive == ".inputs") c.inputs.insert(rest.begin(), rest.end());
    if (directive == ".outputs") c.outputs.insert(rest.begin(), rest.end());
    if (directive == ".latch") {
      // rest.at throws on a .latch line with fewer than two names rather than reading past the
      // end.
      c.next_states.insert(rest.at(0));
      c.registers.insert(rest.at(1));
      ++c.latch_lines;
    }
    if (directive == ".names") {
      in_names.insert(rest.begin(), rest.end());
      c.defined.insert(rest.back());
    }
  }
  // A local is a name used in a .names line that is not an input, output, register or next state.
  for (const std::string& name : in_names)
    if (!c.inputs.count(name) && !c.outputs.count(name) && !c.registers.count(name) &&
        !c.next_states.count(name))
      c.locals.insert(name);
  return c;
}

// Published counts of the benchmark circuits: inputs, outputs, latches.
std::map<std::string, std::vector<int>> published_counts() {
  // If the file is missing, the stream fails at once and the map stays empty.
  std::map<std::string, std::vector<int>> counts;
  std::ifstream in(std::string(QUILLET_BENCH_BLIF_DIR) + "/../stats.md");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::istringstream s(line);
    std::string cell;
    // Splitting on '|' makes the leading pipe yield an empty cells[0], so the name is cells[1] and
    // the counts are cells[3..5]. Example: "| c1 | x | 4 | 1 | 3 |" gives counts {4, 1, 3}. Header
    // and separator rows fail the digit test and are skipped.
    while (std::getline(s, cell, '|')) {
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    if (cells.size() > 5 && !cells[3].empty() && std::isdigit(static_cast<unsigned char>(cells[3][0])))
      counts[cells[1]] = {std::stoi(cells[3]), std::stoi(cells[4]), std::stoi(cells[5])};
  }
  return counts;
}

bool size_taken(std::uintmax_t size) {
  const std::uintmax_t range[2] = {QUILLET_FILES_MIN_BYTES, QUILLET_FILES_MAX_BYTES};
  // The range is half-open: the minimum is taken and the maximum is not.
  return range[0] <= size && size < range[1];
}

std::vector<std::string> circuit_files() {
  std::vector<std::string> files;
  for (const char* dir : {QUILLET_EXAMPLES_DIR, QUILLET_BENCH_BLIF_DIR}) {
    // A directory that does not exist is skipped, so an absent benchmark set yields no cases
    // instead of an error.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() != ".blif") continue;
      if (!size_taken(entry.file_size())) continue;
      files.push_back(entry.path().string());
    }
  }
  // Sorting gives a stable order and stable test names, since directory_iterator's order is
  // unspecified.
  std::sort(files.begin(), files.end());
  return files;
}

class BlifFiles : public testing::TestWithParam<std::string> {};

TEST_P(BlifFiles, ReadsWithExpectedClasses) {
  const std::string& file = GetParam();
  expected_classes c = read_classes(file);
  blif_read r = read_blif_file(file);
  ASSERT_EQ(r.status, 0) << r.err;
  // The reader's log must be exactly these two lines, so any warning fails the test.
  EXPECT_EQ(r.err, "preparsing file ...\nparsing terminated ...\n");
  b_automaton* a = r.automaton;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->nb_inputs(), static_cast<int>(c.inputs.size()));
  EXPECT_EQ(a->nb_outputs(), static_cast<int>(c.outputs.size()));
  EXPECT_EQ(a->nb_state_vars(), c.latch_lines);
  EXPECT_EQ(a->nb_state_vars(), static_cast<int>(c.registers.size()));
  EXPECT_EQ(a->nb_locals(), static_cast<int>(c.locals.size()));

  // Because it is static, the table is parsed once and shared by every instance.
  static const auto published = published_counts();
  auto it = published.find(fs::path(file).stem().string());
  // Files in the benchmark directory must have a published row; example files are checked only
  // when a row with their stem exists.
  if (fs::path(file).parent_path() == fs::path(QUILLET_BENCH_BLIF_DIR) || it != published.end()) {
    ASSERT_NE(it, published.end()) << "no published counts";
    EXPECT_EQ(a->nb_inputs(), it->second[0]);
    EXPECT_EQ(a->nb_outputs(), it->second[1]);
    EXPECT_EQ(a->nb_state_vars(), it->second[2]);
  }

  b_autom_dec* d = r.declarations;
  Bddexpressionwood* wood = d->wood_associee();
  for (const std::string& name : c.defined)
    ASSERT_NE(wood->exp_by_index(d->ident_associe(name)), nullptr) << name;
  EXPECT_TRUE(a->identify_undef_variables().empty());
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name =
      fs::path(info.param).parent_path().filename().string() + "_" + fs::path(info.param).stem().string();
  // Test names may hold only letters, digits and underscores, so every other character becomes
  // '_'.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Circuits, BlifFiles, testing::ValuesIn(circuit_files()), test_name);
// Lets the suite pass with no instances when the size range or the directories select no files.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BlifFiles);

}  // namespace
