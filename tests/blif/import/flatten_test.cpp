// Flattening against its plain recursive form (plain_flatten.h): the same
// covers, latches and generated names, in the same order, on the
// hierarchies of the import tests and on random ones; the same refusal on
// each fault. Then name rewriting against the plain search for the
// smallest free number.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "blif/import/flatten.h"
#include "blif/import/import_error.h"
#include "blif/import/name_rewriting.h"
#include "blif/import/netlist_reader.h"
#include "blif/name_characters.h"
#include "tests/blif/import/plain_flatten.h"

namespace {

netlist_file read(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> warnings;
  return read_netlist(in, "in.blif", warnings);
}

// Everything flattening gives back, one line per cover, latch and name.
std::string dump(const flat_circuit& c) {
  std::string out = c.top.name + "\n";
  for (const cover& k : c.top.covers) {
    out += "names@" + std::to_string(k.line);
    for (const std::string& n : k.names) out += " " + n;
    for (const std::string& r : k.rows) out += " " + r;
    out += "\n";
  }
  for (const latch& l : c.top.latches)
    out += "latch@" + std::to_string(l.line) + " " + l.d + " " + l.q + " " + l.type + " " + l.control + " " +
           std::to_string(l.init) + "\n";
  for (const std::string& g : c.generated) out += "generated " + g + "\n";
  return out;
}

// The flat circuit, or the refusal, of either flattening.
template <class Flatten>
std::string outcome(Flatten flatten_with, const std::string& text, const std::string& top = "") {
  try {
    return dump(flatten_with(read(text), top));
  } catch (const import_error& e) {
    return std::string("refused: ") + e.what();
  }
}

void expect_same(const std::string& text, const std::string& top = "") {
  const std::string plain_result = outcome(plain::flatten, text, top);
  EXPECT_EQ(outcome(flatten, text, top), plain_result) << text;
}

TEST(Flatten, GivesWhatThePlainRecursionGivesOnTheImportFixtures) {
  const std::vector<const char*> files = {
      // two instances of one model, locals prefixed
      ".model top\n.inputs a b c\n.outputs s1 s2\n.subckt half x=a y=b s=s1\n"
      ".subckt half x=s1 y=c s=s2\n.end\n"
      ".model half\n.inputs x y\n.outputs s\n.names x y t\n11 1\n.names x y t s\n-01 0\n.end\n",
      // cells, and a model named like a cell
      ".model m\n.inputs clk a b e r\n.outputs y q s\n.subckt $_AND_ A=a B=b Y=y\n"
      ".subckt $_DFFE_PP_ C=clk D=y E=e Q=q\n.subckt $_SDFF_PN1_ C=clk D=a R=r Q=s\n.subckt $_MY_ A=a\n.end\n"
      ".model $_MY_\n.inputs A\n.names A k\n1 1\n.end\n",
      // named instances (.cname), an output left open, a local passed three levels down
      ".model top\n.inputs a\n.outputs y\n.names a w\n0 1\n.subckt mid i=w o=y\n.cname first\n"
      ".subckt mid i=a\n.end\n"
      ".model mid\n.inputs i\n.outputs o\n.subckt leaf i=i o=v\n.subckt leaf i=v o=o\n.end\n"
      ".model leaf\n.inputs i\n.outputs o\n.names i u\n1 1\n.names u o\n1 1\n.latch u r re c 1\n.end\n",
      // one model instantiated from several levels, the counter of unnamed instances per model
      ".model top\n.inputs a\n.subckt x p=a\n.subckt y p=a\n.subckt x p=a\n.end\n"
      ".model x\n.inputs p\n.subckt y p=p\n.names p q\n1 1\n.end\n"
      ".model y\n.inputs p\n.names p q\n0 1\n.end\n",
      // faults: unknown model, black box, a port the model lacks, recursion two levels down
      ".model m\n.inputs a\n.subckt adder x=a\n.end\n",
      ".model m\n.subckt bb x=a\n.end\n.model bb\n.inputs x\n.blackbox\n.end\n",
      ".model m\n.inputs a\n.subckt sub x=a\n.end\n.model sub\n.inputs b\n.end\n",
      ".model m\n.subckt n\n.end\n.model n\n.subckt o\n.end\n.model o\n.subckt n\n.end\n",
      ".model m\n.subckt m\n.end\n",
  };
  for (const char* f : files) expect_same(f);
  // --top
  expect_same(
      ".model a\n.end\n.model b\n.inputs d\n.subckt c d=d\n.end\n"
      ".model c\n.inputs d\n.names d e\n1 1\n.end\n",
      "b");
}

// A random hierarchy: models that instantiate later ones (some twice, some
// named, some ports left open), covers over ports and locals, yosys gates
// and flip-flops.
std::string random_hierarchy(std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int models = 2 + pick(5);
  std::vector<std::vector<std::string>> ports(static_cast<std::size_t>(models));
  std::vector<int> inputs;
  for (auto& p : ports) {
    inputs.push_back(1 + pick(3));
    for (int i = 0; i < inputs.back(); ++i) p.push_back("i" + std::to_string(i));
    for (int o = 1 + pick(2); o > 0; --o) p.push_back("o" + std::to_string(o));
  }
  std::string text;
  for (int m = 0; m < models; ++m) {
    const std::vector<std::string>& own = ports[static_cast<std::size_t>(m)];
    std::vector<std::string> pool = own;
    text += ".model m" + std::to_string(m) + "\n.inputs";
    for (std::size_t p = 0; p < own.size(); ++p) {
      if (static_cast<int>(p) == inputs[static_cast<std::size_t>(m)]) text += "\n.outputs";
      text += " " + own[p];
    }
    text += "\n";
    for (int l = pick(4); l > 0; --l) pool.push_back("w" + std::to_string(l) + "[" + std::to_string(l) + "]");
    auto any = [&] { return pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))]; };
    for (int c = pick(4); c > 0; --c) text += ".names " + any() + " " + any() + "\n1- 1\n";
    if (pick(3) == 0) text += ".latch " + any() + " " + any() + " re i0 " + std::to_string(pick(4)) + "\n";
    if (pick(3) == 0) text += ".subckt $_AND_ A=" + any() + " B=" + any() + " Y=" + any() + "\n";
    if (pick(4) == 0) text += ".subckt $_DFF_P_ C=i0 D=" + any() + " Q=" + any() + "\n";
    for (int k = pick(4); k > 0 && m + 1 < models; --k) {
      const int child = m + 1 + pick(models - m - 1);
      text += ".subckt m" + std::to_string(child);
      for (const std::string& port : ports[static_cast<std::size_t>(child)])
        if (pick(4) != 0) text += " " + port + "=" + any();
      text += "\n";
      if (pick(3) == 0) text += ".cname u" + std::to_string(pick(3)) + "\n";
    }
    text += ".end\n";
  }
  return text;
}

TEST(Flatten, GivesWhatThePlainRecursionGivesOnRandomHierarchies) {
  std::mt19937 random(20261);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    expect_same(random_hierarchy(random));
  }
}

// The plain search: from the base, then base1, base2, ... until free.
std::vector<std::string> plain_rewriting(const std::vector<std::string>& names) {
  std::set<std::string> used;
  std::vector<std::string> out(names.size());
  std::vector<bool> done(names.size(), false);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (is_whole_name(names[i]) && used.insert(names[i]).second) out[i] = names[i], done[i] = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (done[i]) continue;
    const std::string base = name_characters_only(names[i]);
    std::string candidate = base;
    for (unsigned long k = 1; used.count(candidate) != 0; ++k) candidate = base + std::to_string(k);
    used.insert(candidate);
    out[i] = candidate;
  }
  return out;
}

TEST(NameRewriting, TakesTheSmallestFreeNumberAsThePlainSearchDoes) {
  // Bases that clash with each other's numbered forms ("x_1" + "1" and
  // "x_" + "11"), names read whole that take numbers first.
  const std::vector<std::string> names = {"x[1]", "x_11", "x(1)", "x[]", "x_1", "x{1}", "x()", "x[1]1",
                                          "x_2",  "x<>",  "x_",   "x[",  "x]1", "x_12", "x)1", "x(11"};
  const name_rewriting rewriting(names, {});
  const std::vector<std::string> expected = plain_rewriting(names);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(rewriting(names[i]), expected[i]) << names[i];
}

}  // namespace
