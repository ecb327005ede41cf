// The compiled reaction against the manager's evaluation of every equation:
// random circuits (tables of up to six operands, wider ones left to the
// manager, constants, names in several classes, signals without equation)
// run through random input sequences with unknown and out-of-range values,
// failed reactions and resets; every result and every next array must be
// the same on both paths. Circuits without wide equations are regrouped
// level by level and by size of equation, and run incrementally (only what
// changed is evaluated), carrying their slots from reaction to reaction
// whatever state the caller passes next.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "automaton/b_reaction_program.h"
#include "automaton/reaction_driver.h"
#include "tests/automaton/automaton_fixture.h"

namespace {

// A value as a caller may leave it in a state array.
int random_value(std::mt19937& rng) {
  static const int odd[] = {3, -1, 7, 255, -2147483647 - 1};
  const unsigned pick = rng() % 20;
  if (pick == 0) return odd[rng() % 5];
  if (pick < 3) return 2;
  return static_cast<int>(rng() % 2);
}

// One reaction on both paths from the same current array; returns the
// compiled path's result and leaves its next array in next. Differences
// fail the test, or are counted in differences when given.
int react_both(circuit& c, const std::vector<int>& cur, std::vector<int>& next, int* differences = nullptr) {
  std::vector<int> in = cur, plain_next(cur.size(), -9);
  next.assign(cur.size(), -9);
  c.aut->use_reaction_program(false);
  const int plain = c.aut->evaluation_etat_suivant(in.data(), 0, plain_next.data());
  c.aut->use_reaction_program(true);
  const int fast = c.aut->evaluation_etat_suivant(in.data(), 0, next.data());
  if (differences != nullptr) {
    *differences += in != cur || fast != plain || next != plain_next;
    return plain;
  }
  EXPECT_EQ(in, cur);
  EXPECT_EQ(fast, plain);
  EXPECT_EQ(next, plain_next);
  return fast;
}

constexpr int large_trials_from = 80;

// A random circuit of the kinds the comparisons run (every other trial
// without equations wider than six operands, so that it runs
// incrementally), declared and its equations given, not yet built.
void random_circuit(std::mt19937& rng, int trial, circuit& c) {
  // The last ones are large: their bytes and state entries run in blocks
  // of a vector's width, and lie far apart in their code.
  const bool large = trial >= large_trials_from;
  const int n = static_cast<int>(rng() % 6), ni = 1 + static_cast<int>(rng() % (large ? 40 : 8));
  const int no = 1 + static_cast<int>(rng() % 4),
            nl = static_cast<int>(large ? 150 + rng() % 300 : rng() % 12);
  std::vector<std::string> defined, readable;
  for (int i = 0; i < ni; ++i) c.inputs.insert("i" + std::to_string(i));
  for (int i = 0; i < no; ++i) c.outputs.insert("o" + std::to_string(i));
  for (int i = 0; i < nl; ++i) c.locals.insert("l" + std::to_string(i));
  for (int i = 0; i < n; ++i) {
    // Now and then a latch loads an input, an output or a register: a
    // name in several classes, whose extra slots are copies.
    std::string next = "n" + std::to_string(i);
    const unsigned shared = rng() % 8;
    if (shared == 0) next = "i" + std::to_string(rng() % static_cast<unsigned>(ni));
    if (shared == 1) next = "o" + std::to_string(rng() % static_cast<unsigned>(no));
    if (shared == 2 && i > 0) next = "r" + std::to_string(rng() % static_cast<unsigned>(i));
    c.latch(next, "r" + std::to_string(i), static_cast<int>(rng() % 3 == 0 ? 2 : rng() % 2));
    if (next[0] == 'n') defined.push_back(next);
    readable.push_back("r" + std::to_string(i));
  }
  for (int i = 0; i < no; ++i) defined.push_back("o" + std::to_string(i));
  for (int i = 0; i < nl; ++i) defined.push_back("l" + std::to_string(i));
  for (int i = 0; i < ni; ++i) readable.push_back("i" + std::to_string(i));
  c.declare();
  std::shuffle(defined.begin(), defined.end(), rng);
  // Up to 8 operands: the widest stay with the manager. Every other
  // circuit has none of them and runs incrementally.
  const std::size_t widest = trial % 2 == 0 ? 9 : 7;
  for (const std::string& s : defined) {
    // Some signals stay without equation (fewer in the large circuits, so
    // that long runs of entries come from equations).
    if (rng() % (large ? 100 : 10) != 0) {
      std::vector<std::string> cols;
      const std::size_t k = rng() % widest;
      for (std::size_t i = 0; i < k; ++i) {
        const std::string& o = readable[rng() % readable.size()];
        if (std::find(cols.begin(), cols.end(), o) == cols.end()) cols.push_back(o);
      }
      std::vector<std::string> rows;
      const std::size_t nrows = cols.empty() ? rng() % 2 : 1 + rng() % 5;
      for (std::size_t r = 0; r < nrows; ++r) {
        std::string row;
        for (std::size_t i = 0; i < cols.size(); ++i) row += "01-"[rng() % 3];
        rows.push_back(row + " 1");
      }
      c.names(cols, s, rows);
    }
    readable.push_back(s);
  }
}

// What a run of random circuits went through.
struct random_run {
  int failures = 0, successes = 0;
  std::size_t narrow = 0, unary = 0, binary = 0, wide = 0, plain = 0, incremental = 0, evaluated = 0,
              equations = 0;
  std::size_t following = 0, walking = 0;  // reactions of incremental programs
  std::size_t with_code = 0;               // incremental programs that walked in machine code
  int differences = 0;                     // counted only when asked
};

// Random circuits run on both paths; with count_differences, differences
// are counted rather than failing the test.
void run_random_circuits(random_run& run, bool count_differences) {
  std::mt19937 rng(17);
  int& failures = run.failures;
  int& successes = run.successes;
  std::size_t &narrow = run.narrow, &unary = run.unary, &binary = run.binary, &wide = run.wide,
              &plain = run.plain, &incremental = run.incremental, &evaluated = run.evaluated,
              &equations = run.equations;
  std::size_t &following = run.following, &walking = run.walking;
  int* const differences = count_differences ? &run.differences : nullptr;
  for (int trial = 0; trial < large_trials_from + 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    circuit c;
    random_circuit(rng, trial, c);
    ASSERT_TRUE(c.build().empty());
    const int ni = c.aut->nb_inputs();

    const long v = c.V();
    std::vector<int> cur(static_cast<std::size_t>(v)), next;
    c.aut->etat_init(cur.data());
    for (int cycle = 0; cycle < 40; ++cycle) {
      SCOPED_TRACE("cycle " + std::to_string(cycle));
      if (rng() % 15 == 0) c.aut->etat_init(cur.data());  // back to the initial state
      // Now all inputs change, now only one, now none.
      const unsigned changes = rng() % 3;
      for (int i = 0; i < ni; ++i)
        if (changes == 0 || (changes == 1 && i == 0))
          cur[static_cast<std::size_t>(c.at("in", i))] = random_value(rng);
      if (rng() % 6 == 0)  // whatever a caller may leave anywhere else
        cur[rng() % cur.size()] = random_value(rng);
      const int result = react_both(c, cur, next, differences);
      if (::testing::Test::HasFailure()) return;
      if (result == 1) {
        cur = next;
        ++successes;
      } else {
        ++failures;
      }
    }
    const b_reaction_program* p = c.aut->reaction_program();
    ASSERT_NE(p, nullptr);
    narrow += p->narrow_count();
    unary += p->unary_count();
    binary += p->binary_count();
    wide += p->wide_count();
    plain += p->manager_count();
    if (p->incremental()) {
      ++incremental;
      run.with_code += p->code() != nullptr;
      evaluated += p->evaluations();
      equations += p->reactions() * p->size();
      following += p->reactions_following_changes();
      walking += p->reactions() - p->reactions_following_changes();
    }
  }
}

}  // namespace

// With the machine code of busy reactions, with the code generated
// without its optional ingredients, and without code; with steps that stop
// watching operands read by a single step as well as by many.
TEST(ReactionProgram, RandomCircuitsAgreeWithThePlainEvaluation) {
  for (const int32_t widely_read : {1, b_reaction_program::default_widely_read})
    for (const char* const how : {"machine code", "plain machine code", "no machine code"}) {
      SCOPED_TRACE(how);
      SCOPED_TRACE("widely read from " + std::to_string(widely_read));
      const bool code = how[0] != 'n';
      reaction_code::set_enabled(code);
      // The plain code also converts the bytes without 512-bit vectors.
      if (how[0] == 'p')
        reaction_code::leave_out(reaction_code::polarities | reaction_code::folded_copies |
                                 reaction_code::depth_first_order | reaction_code::sliding_base);
      b_reaction_program::allow_wide_vectors(how[0] != 'p');
      b_reaction_program::set_widely_read(widely_read);
      random_run r;
      run_random_circuits(r, false);
      reaction_code::set_enabled(true);
      reaction_code::leave_out(0);
      b_reaction_program::allow_wide_vectors(true);
      b_reaction_program::set_widely_read(b_reaction_program::default_widely_read);
      if (::testing::Test::HasFailure()) return;
      const int failures = r.failures, successes = r.successes;
      const std::size_t narrow = r.narrow, unary = r.unary, binary = r.binary, wide = r.wide, plain = r.plain,
                        incremental = r.incremental, evaluated = r.evaluated, equations = r.equations,
                        following = r.following, walking = r.walking;
      // Every kind of step and both outcomes were exercised.
      EXPECT_GT(successes, 300);
      EXPECT_GT(failures, 300);
      EXPECT_GT(narrow, 300u);
      EXPECT_GT(unary, 50u);
      EXPECT_GT(binary, 50u);
      EXPECT_GT(wide, 20u);
      EXPECT_GT(plain, 10u);
      EXPECT_GT(incremental, 30u);
      EXPECT_LT(evaluated, equations);  // unchanged operands were skipped
      // Busy reactions make the program walk every step for a while, quiet ones
      // bring it back to following the changes.
      EXPECT_GT(following, 200u);
      EXPECT_GT(walking, 200u);
      // The busy programs walked in machine code where the machine has it.
      if (!code) {
        EXPECT_EQ(r.with_code, 0u);
      } else if (reaction_code::enabled()) {
        EXPECT_GT(r.with_code, 20u);
      }
    }
}

// One wrong operation in the generated code is caught by the comparison.
TEST(ReactionProgram, RandomComparisonCatchesAPlantedFaultInTheCode) {
  reaction_code::set_enabled(true);
  if (!reaction_code::enabled()) GTEST_SKIP() << "no machine code on this machine";
  for (const reaction_code::fault f :
       {reaction_code::fault::and_as_or, reaction_code::fault::copy_polarity,
        reaction_code::fault::stored_polarity, reaction_code::fault::slid_base}) {
    SCOPED_TRACE(static_cast<int>(f));
    reaction_code::plant_fault(f);
    random_run r;
    run_random_circuits(r, true);
    reaction_code::plant_fault(reaction_code::fault::none);
    EXPECT_GT(r.with_code, 20u);
    EXPECT_GT(r.differences, 0);
  }
}

// A step that stops watching an operand which decides its result is
// caught by the comparison.
TEST(ReactionProgram, RandomComparisonCatchesAPlantedFaultInTheWatches) {
  b_reaction_program::set_widely_read(1);
  b_reaction_program::plant_watch_fault(true);
  random_run r;
  run_random_circuits(r, true);
  b_reaction_program::plant_watch_fault(false);
  b_reaction_program::set_widely_read(b_reaction_program::default_widely_read);
  EXPECT_GT(r.following, 200u);
  EXPECT_GT(r.differences, 0);
}

// The reaction driver against the plain evaluation of separate arrays: the
// driver writes only where its two arrays differ and advances only the
// registers whose next value moved, so every array it shows is compared
// whole, through inputs set one by one or in place, resets keeping the
// inputs or not, failed reactions and equations replaced between
// reactions.
TEST(ReactionProgram, DriverAgreesWithThePlainEvaluation) {
  std::mt19937 rng(23);
  int failures = 0, successes = 0;
  std::size_t following = 0;
  for (int trial = 0; trial < large_trials_from + 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Every other circuit's steps stop watching whatever operand they can.
    b_reaction_program::set_widely_read(trial % 4 < 2 ? 1 : b_reaction_program::default_widely_read);
    circuit c;
    random_circuit(rng, trial, c);
    ASSERT_TRUE(c.build().empty());
    const int ni = c.aut->nb_inputs();
    const std::size_t v = static_cast<std::size_t>(c.V());
    reaction_driver driver(*c.aut);
    // Every third circuit carries its unknowns into the registers.
    const bool carry = trial % 3 == 2;
    driver.carry_unknowns(carry);
    const slot_span registers = c.aut->layout().registers();
    std::vector<int> cur(v), next(v), inputs(static_cast<std::size_t>(ni));
    c.aut->etat_init(cur.data());
    auto plain = [&](std::vector<int>& from, std::vector<int>& to) {
      c.aut->use_reaction_program(false);
      const int result = c.aut->evaluation_etat_suivant(from.data(), 0, to.data());
      c.aut->use_reaction_program(true);
      return result;
    };
    for (int cycle = 0; cycle < 60; ++cycle) {
      SCOPED_TRACE("cycle " + std::to_string(cycle));
      const unsigned event = rng() % 20;
      if (event == 0 || event == 1) {
        const bool keep = event == 1;
        for (int i = 0; i < ni; ++i)
          inputs[static_cast<std::size_t>(i)] = cur[static_cast<std::size_t>(c.at("in", i))];
        c.aut->etat_init(cur.data());
        if (keep)
          for (int i = 0; i < ni; ++i)
            cur[static_cast<std::size_t>(c.at("in", i))] = inputs[static_cast<std::size_t>(i)];
        driver.init(keep);
      }
      if (event == 2 && !c.locals.empty()) {  // an equation replaced
        const std::string& out = *c.locals.begin();
        bddpp_manager& m = c.m();
        new Bddexpression(out, c.dec->wood_associee(), m.Bdd_var_by_name(out),
                          m.Bdd_not(m.Bdd_var_by_name(*c.inputs.begin())), 0, 0);
        c.dec->wood_associee()->nb_level = 0;
        c.aut->sort();
      }
      if (event == 3 && registers.count > 0) {  // a register given a value, unknown among them
        const int r = static_cast<int>(rng() % static_cast<unsigned>(registers.count));
        const int value = random_value(rng);
        cur[static_cast<std::size_t>(registers[r])] = value;
        driver.set_register(r, value);
      }
      // Now all inputs change, now only one, now none; in place or one by one.
      const unsigned changes = rng() % 4;
      int* in_place = rng() % 3 == 0 ? driver.inputs_for_writing() : nullptr;
      for (int i = 0; i < ni; ++i) {
        if (!(changes == 0 || (changes == 1 && i == static_cast<int>(rng() % static_cast<unsigned>(ni)))))
          continue;
        const int value = random_value(rng);
        cur[static_cast<std::size_t>(c.at("in", i))] = value;
        if (in_place != nullptr)
          in_place[i] = value;
        else
          driver.set_input(i, value);
      }
      const int result = plain(cur, next);
      if (result != 1 && carry) c.aut->advance_registers(next.data());
      const bool computed = driver.react();
      ASSERT_EQ(computed, result == 1 || carry);
      ASSERT_EQ(driver.last_met_unknown(), result != 1);
      ASSERT_EQ(std::vector<int>(driver.after_last_reaction(), driver.after_last_reaction() + v), next);
      ASSERT_EQ(std::vector<int>(driver.before_last_reaction(), driver.before_last_reaction() + v), cur);
      if (result == 1 || carry) cur = next;
      ++(result == 1 ? successes : failures);
      ASSERT_EQ(std::vector<int>(driver.state(), driver.state() + v), cur);
    }
    if (c.aut->reaction_program() != nullptr)
      following += c.aut->reaction_program()->reactions_following_changes();
  }
  b_reaction_program::set_widely_read(b_reaction_program::default_widely_read);
  EXPECT_GT(successes, 500);
  EXPECT_GT(failures, 500);
  EXPECT_GT(following, 500u);
}

// A definition the compiled path must leave to the manager: a hand-built
// node that tests its variable twice on a path (where the manager's walk
// answers 2 although the function is true).
TEST(ReactionProgram, IrregularDefinitionsStayWithTheManager) {
  circuit c;
  c.inputs = {"a", "b"};
  c.outputs = {"z", "w"};
  c.declare();
  bddpp_manager& m = c.m();
  const bdd a = m.Bdd_var_by_name("a");
  // if a then (if a then 1 else 0) else 1: true, but a = 2 gives 2.
  bdd_node twice(&m, 900, m.Bdd_if_id(a), 1, a.node, m.node_one);
  Bddexpressionwood* w = c.dec->wood_associee();
  new Bddexpression("z", w, m.Bdd_var_by_name("z"), bdd(&m, 1, &twice), 0, 0);
  new Bddexpression("w", w, m.Bdd_var_by_name("w"), m.Bdd_or(a, m.Bdd_var_by_name("b")), 0, 0);
  ASSERT_TRUE(c.build().empty());
  std::vector<int> cur(static_cast<std::size_t>(c.V())), next;
  for (int x : {0, 1, 2, 5}) {
    for (int y : {0, 1, 2}) {
      c.aut->etat_init(cur.data());
      cur[static_cast<std::size_t>(c.at("in", 0))] = x;
      cur[static_cast<std::size_t>(c.at("in", 1))] = y;
      react_both(c, cur, next);
    }
  }
  cur[static_cast<std::size_t>(c.at("in", 0))] = 2;
  react_both(c, cur, next);
  EXPECT_EQ(next[static_cast<std::size_t>(c.at("out", 1))], 2);  // the walk's answer, kept
  EXPECT_EQ(c.aut->reaction_program()->manager_count(), 1u);
}

namespace {

// A reaction whose equation's definition is a node without manager, or a
// function of another manager (whose constant node is not this one's).
void react_on_foreign_node(bool fast, bool orphan_node) {
  bddpp_manager other;
  const bdd foreign = other.New_var_last("p");
  circuit c;
  c.inputs = {"a"};
  c.outputs = {"y"};
  c.declare();
  bddpp_manager& m = c.m();
  bdd_node orphan(nullptr, 901, 0, -1, m.node_one, m.node_one);
  new Bddexpression("y", c.dec->wood_associee(), m.Bdd_var_by_name("y"),
                    orphan_node ? bdd(&m, 1, &orphan) : foreign, 0, 0);
  c.build();
  c.aut->use_reaction_program(fast);
  std::vector<int> cur(static_cast<std::size_t>(c.V()), 1), next(cur.size());
  c.aut->evaluation_etat_suivant(cur.data(), 0, next.data());
}

}  // namespace

TEST(ReactionProgram, ForeignNodesAreFatalOnBothPaths) {
  for (bool fast : {true, false})
    for (bool orphan : {true, false})
      EXPECT_EXIT(react_on_foreign_node(fast, orphan), ::testing::ExitedWithCode(1),
                  "error in bddpp_manager::Bdd_eval\\(\\): unknown bdd type \\.\\.\\.");
}

// An equation learnt after reactions replaces the compiled one.
TEST(ReactionProgram, FollowsEquationsLearntBetweenReactions) {
  circuit c;
  c.inputs = {"a"};
  c.outputs = {"y"};
  c.declare();
  bddpp_manager& m = c.m();
  const bdd a = m.Bdd_var_by_name("a");
  new Bddexpression("y", c.dec->wood_associee(), m.Bdd_var_by_name("y"), a, 0, 0);
  ASSERT_TRUE(c.build().empty());
  std::vector<int> cur(static_cast<std::size_t>(c.V()), 1), next;
  cur[static_cast<std::size_t>(c.at("in", 0))] = 1;
  ASSERT_EQ(react_both(c, cur, next), 1);
  EXPECT_EQ(next[static_cast<std::size_t>(c.at("out", 0))], 1);
  new Bddexpression("y", c.dec->wood_associee(), m.Bdd_var_by_name("y"), m.Bdd_not(a), 0, 0);
  ASSERT_EQ(react_both(c, cur, next), 1);
  EXPECT_EQ(next[static_cast<std::size_t>(c.at("out", 0))], 0);
}

// The program is compiled again exactly when the wood's equations or dates
// change, and never for changes it does not read: the manager's new
// variables and nodes, the wood's room, reactions on either path.
TEST(ReactionProgram, RebuiltExactlyWhenTheWoodChanges) {
  struct change {
    const char* what;
    void (*apply)(circuit& c);
    bool rebuilt;
  };
  const change changes[] = {
      {"nothing", [](circuit&) {}, false},
      {"a reaction on the plain path",
       [](circuit& c) {
         std::vector<int> cur(64, 0), next(64, 0);
         c.aut->use_reaction_program(false);
         c.aut->evaluation_etat_suivant(cur.data(), 0, next.data());
         c.aut->use_reaction_program(true);
       },
       false},
      {"a new variable of the manager", [](circuit& c) { c.m().New_var_last("fresh"); }, false},
      {"new nodes of the manager",
       [](circuit& c) { c.m().Bdd_xor(c.m().Bdd_var_by_name("a"), c.m().Bdd_var_by_name("b")); }, false},
      {"the wood following a new variable", [](circuit& c) { c.dec->wood_associee()->New_var_last("fresh"); },
       false},
      {"room reserved in the wood", [](circuit& c) { c.dec->wood_associee()->reserve_bdd_vars(4096); },
       false},
      {"an equation replaced",
       [](circuit& c) {
         bddpp_manager& m = c.m();
         new Bddexpression("y", c.dec->wood_associee(), m.Bdd_var_by_name("y"),
                           m.Bdd_not(m.Bdd_var_by_name("a")), 0, 0);
       },
       true},
      {"an equation for a signal without one", [](circuit& c) { c.names({"b"}, "w", {"0 1"}); }, true},
      {"the dates reset", [](circuit& c) { c.dec->wood_associee()->reset_dates(); }, true},
      {"sorted again",
       [](circuit& c) {
         c.dec->wood_associee()->nb_level = 0;
         c.aut->sort();
       },
       true},
      {"a date written by hand",
       [](circuit& c) {
         Bddexpressionwood* w = c.dec->wood_associee();
         w->exp_by_bdd(c.m().Bdd_var_by_name("y"))->early_date = 0;
         w->mark_changed();
       },
       true},
  };
  for (const change& ch : changes) {
    SCOPED_TRACE(ch.what);
    circuit c;
    c.inputs = {"a", "b"};
    c.outputs = {"y", "w"};
    c.declare();
    c.names({"a", "b"}, "y", {"11 1"});
    ASSERT_TRUE(c.build().empty());
    // State arrays with room for the variables a change may add.
    std::vector<int> cur(64, 1), next;
    react_both(c, cur, next);
    const std::size_t before = c.aut->reaction_program()->compilations();
    ch.apply(c);
    react_both(c, cur, next);
    EXPECT_EQ(c.aut->reaction_program()->compilations() - before, ch.rebuilt ? 1u : 0u);
  }
}

// A memory of 256 one-bit words: a change of the write data reaches only
// the word the address selects, and only while writing; a change of the
// read address reaches only the multiplexers between words that differ.
// Without the watches, each of those changes evaluates 128 steps or more.
TEST(ReactionProgram, AMemoryReactionCostsWhatItsChangesReach) {
  constexpr int words = 256;
  circuit c;
  c.inputs = {"d", "we"};
  for (int b = 0; b < 8; ++b) {
    c.inputs.insert("a" + std::to_string(b));
    c.inputs.insert("r" + std::to_string(b));
  }
  c.outputs = {"q"};
  for (int i = 0; i < words; ++i) {
    c.latch("n" + std::to_string(i), "m" + std::to_string(i), 0);
    c.locals.insert("en" + std::to_string(i));
  }
  for (int k = 0; k < 16; ++k)
    c.locals.insert("lo" + std::to_string(k)), c.locals.insert("hi" + std::to_string(k));
  std::vector<std::vector<std::string>> level{{}};
  for (int i = 0; i < words; ++i) level[0].push_back("m" + std::to_string(i));
  for (int l = 1; (words >> l) > 1; ++l) {
    level.emplace_back();
    for (int j = 0; j < (words >> l); ++j) {
      level[l].push_back("t" + std::to_string(l) + "_" + std::to_string(j));
      c.locals.insert(level[l].back());
    }
  }
  c.declare();
  // lo_k: a0..a3 == k, hi_k: a4..a7 == k.
  for (int k = 0; k < 16; ++k)
    for (const char* half : {"lo", "hi"}) {
      const int first = half[0] == 'l' ? 0 : 4;
      std::string row;
      std::vector<std::string> cols;
      for (int b = 0; b < 4; ++b) {
        cols.push_back("a" + std::to_string(first + b));
        row += (k >> b & 1) != 0 ? '1' : '0';
      }
      c.names(cols, half + std::to_string(k), {row + " 1"});
    }
  for (int i = 0; i < words; ++i) {
    const std::string n = std::to_string(i);
    c.names({"we", "lo" + std::to_string(i % 16), "hi" + std::to_string(i / 16)}, "en" + n, {"111 1"});
    c.names({"en" + n, "d", "m" + n}, "n" + n, {"11- 1", "0-1 1"});
  }
  // The read tree: level l selects with r(l-1) between pairs of level l-1.
  for (std::size_t l = 1; l < level.size(); ++l)
    for (std::size_t j = 0; j < level[l].size(); ++j)
      c.names({"r" + std::to_string(l - 1), level[l - 1][2 * j], level[l - 1][2 * j + 1]}, level[l][j],
              {"01- 1", "1-1 1"});
  c.names({"r7", level.back()[0], level.back()[1]}, "q", {"01- 1", "1-1 1"});
  ASSERT_TRUE(c.build().empty());

  reaction_driver driver(*c.aut);
  auto input = [&](const std::string& name) {
    const state_layout l = c.aut->layout();
    for (int i = 0; i < c.aut->nb_inputs(); ++i)
      if (c.m().Name_var_by_index(l.inputs()[i]) == name) return i;
    return -1;
  };
  for (int i = 0; i < c.aut->nb_inputs(); ++i) driver.set_input(i, 0);
  // Quiet reactions first, past the walks that follow the first one.
  for (int k = 0; k < 40; ++k) ASSERT_TRUE(driver.react());
  const b_reaction_program* p = c.aut->reaction_program();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->incremental());
  auto evaluations_of = [&](const std::vector<std::pair<std::string, int>>& inputs) {
    for (const auto& [name, value] : inputs) driver.set_input(input(name), value);
    const std::size_t before = p->evaluations();
    EXPECT_TRUE(driver.react());
    return p->evaluations() - before;
  };
  // The read address over words that are all 0.
  EXPECT_LE(evaluations_of({{"r0", 1}}), 2u);
  // The write data while not writing, then while writing word 5.
  EXPECT_LE(evaluations_of({{"d", 1}}), 2u);
  // The address reaches the 16 low decoders and the enables of the two
  // whose value changed, 16 each.
  EXPECT_LE(evaluations_of({{"a0", 1}, {"a2", 1}}), 48u);
  const std::size_t write = evaluations_of({{"we", 1}});
  EXPECT_LE(write, 40u);
  EXPECT_EQ(driver.state()[c.m().Index_var_by_name("m5")], 1);
  // Word 5 now differs from word 4: reading across them reaches that path.
  EXPECT_LE(evaluations_of({{"we", 0}, {"r0", 0}}), 12u);
}
