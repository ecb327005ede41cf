// Declarations, automaton and reaction evaluation: the variable layout and
// its refusals, names shared between classes, the automaton's lists and
// initial state, and single reactions on small circuits.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "automaton/state_layout.h"
#include "tests/automaton/automaton_fixture.h"
#include "util/fatal.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Registers come first in latch order (r2, r1), then their next states in the same order, then
// inputs in set order (a before b), then outputs and locals. The manager's variable names follow
// the same indices.
TEST(Declarations, LayoutFollowsTheClasses) {
  circuit c;
  c.latch("n2", "r2", 0);
  c.latch("n1", "r1", 0);
  c.inputs = {"b", "a"};
  c.outputs = {"z"};
  c.locals = {"t"};
  c.declare();
  const std::vector<std::string> order{"r2", "r1", "n2", "n1", "a", "b", "z", "t"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(c.dec->ident_associe(order[i]), static_cast<long>(i)) << order[i];
    EXPECT_EQ(c.m().Name_var_by_index(static_cast<long>(i)), order[i]);
  }
  EXPECT_EQ(c.V(), 8);
  // A name that was never declared maps to -1.
  EXPECT_EQ(c.dec->ident_associe("nothing"), -1);
  // There is one BDD variable per slot.
  EXPECT_EQ(c.dec->wood_associee()->Nb_bdd_vars(), 8);
  EXPECT_EQ(c.dec->inputs[0], "a");
  EXPECT_EQ(c.dec->next_state_vars[1], "n1");
}

// With no registers, the inputs start at slot 0 and the outputs follow them.
TEST(Declarations, WithoutRegistersOrWithNothing) {
  circuit c;
  c.inputs = {"a"};
  c.outputs = {"y"};
  c.declare();
  EXPECT_EQ(c.dec->ident_associe("a"), 0);
  EXPECT_EQ(c.dec->ident_associe("y"), 1);

  // With nothing declared, every array is null and every count is 0, yet the expression tree still
  // reports arrays_length 1.
  circuit empty;
  empty.declare();
  EXPECT_EQ(empty.dec->state_vars, nullptr);
  EXPECT_EQ(empty.dec->inputs, nullptr);
  EXPECT_EQ(empty.dec->locals, nullptr);
  EXPECT_EQ(empty.dec->nb_state_vars + empty.dec->nb_inputs + empty.dec->nb_outputs + empty.dec->nb_locals,
            0);
  EXPECT_EQ(empty.V(), 0);
  EXPECT_EQ(empty.dec->wood_associee()->arrays_length, 1);
}

TEST(DeclarationsDeathTest, RefusedDeclarations) {
  struct refusal {
    std::list<std::string> registers, next_states;
    std::set<std::string> inputs;
    const char* message;
  };
  // The first case gives one register and no next state, so the two lists differ in length. The
  // second names a as both register and input. The third lists register r twice.
  const std::vector<refusal> cases{
      {{"r"}, {}, {}, "Parameters error in b_autom_dec::b_autom_dec\\(sets\\)\n"},
      {{"a"}, {"n"}, {"a"}, "ERROR in b_autom_dec: signal a is both a register and an input\n"},
      {{"r", "s", "r"},
       {"n", "m", "k"},
       {},
       "ERROR in b_autom_dec: register r is given by two .latch lines\n"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.message);
    auto declare = [&r] {
      std::list<std::string> regs = r.registers;
      std::list<std::string> nexts = r.next_states;
      std::set<std::string> ins = r.inputs;
      std::set<std::string> outs;
      std::set<std::string> locs;
      b_autom_dec d(regs, nexts, ins, outs, locs);
    };
    // EXPECT_EXIT runs declare in a child process and matches the message as a regular expression
    // against its stderr, which is why the parentheses are escaped above.
    EXPECT_EXIT(declare(), testing::ExitedWithCode(1), r.message);
  }
}

TEST(Automaton, ListsUsertypesAndNames) {
  circuit c;
  c.latch("d", "r", 1);
  c.inputs = {"a"};
  c.outputs = {"z"};
  c.locals = {"t"};
  c.declare();
  c.names({"a", "r"}, "d", {"11 1"});
  c.names({"r", "t"}, "z", {"1- 1", "-1 1"});
  EXPECT_TRUE(c.build().empty());
  // t is a local with no equation, so it is the only undefined variable.
  EXPECT_EQ(c.aut->identify_undef_variables(), std::list<std::string>{"t"});
  Bddexpressionwood* w = c.aut->wood_associee();
  // The slots are r 0, d 1, a 2, z 3 and t 4, so indices 1 and 3 are the two signals that have
  // equations.
  EXPECT_EQ(w->exp_by_index(1)->usertype, 1);  // d
  EXPECT_EQ(w->exp_by_index(3)->usertype, 1);  // z
  EXPECT_GT(w->exp_by_index(3)->early_date, 0);
  EXPECT_EQ(c.aut->nom_state_var(0), "r");
  EXPECT_EQ(c.aut->nom_local(0), "t");
  // Each index out of range, whether beyond the end or -1, returns "?" and prints one line to
  // stderr.
  CaptureStderr();
  EXPECT_EQ(c.aut->nom_input(1), "?");
  EXPECT_EQ(c.aut->nom_output(-1), "?");
  EXPECT_EQ(c.aut->nom_state_var(1), "?");
  EXPECT_EQ(c.aut->nom_local(2), "?");
  EXPECT_EQ(GetCapturedStderr(),
            "dans b_automaton::nom_input() : indice hors limite !\n"
            "dans b_automaton::nom_output() : indice hors limite !\n"
            "dans b_automaton::nom_state_var() : indice hors limite !\n"
            "dans b_automaton::nom_local() : indice hors limite !\n");
}

TEST(Automaton, UndefinedNextStateComesFirstAndInitialState) {
  circuit c;
  c.latch("n1", "r1", 1);
  c.latch("n2", "r2", 0);
  c.inputs = {"a"};
  c.outputs = {"z"};
  c.declare();
  c.names({"a"}, "n1", {"1 1"});
  EXPECT_TRUE(c.build().empty());
  // n2 has no equation. The undefined next-state variable is listed before the undefined output z.
  EXPECT_EQ(c.aut->identify_undef_variables(), (std::list<std::string>{"n2", "z"}));
  // The array is filled with 9 so that every slot etat_init writes is visible. It returns the slot
  // count, gives r1 and r2 their initial values 1 and 0, and sets every other slot to 2.
  std::vector<int> values(static_cast<std::size_t>(c.V()), 9);
  EXPECT_EQ(c.aut->etat_init(values.data()), c.V());
  EXPECT_EQ(values, (std::vector<int>{1, 0, 2, 2, 2, 2}));
}

// The slots are r 0, d 1 and z 2, with d = NOT r and z = r. From r = 0, step 0 gives d = 1, r = 1
// and z = 0, and each later step flips all three.
TEST(Reaction, ToggleRegister) {
  circuit c;
  c.latch("d", "r", 0);
  c.outputs = {"z"};
  c.declare();
  c.names({"r"}, "d", {"0 1"});
  c.names({"r"}, "z", {"1 1"});
  c.build();
  std::vector<int> cur(static_cast<std::size_t>(c.V())), next(cur.size());
  c.aut->etat_init(cur.data());
  for (int step = 0; step < 4; ++step) {
    ASSERT_EQ(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()), 1);
    EXPECT_EQ(next[0], (step + 1) % 2);  // r
    EXPECT_EQ(next[1], next[0]);         // d
    EXPECT_EQ(next[2], step % 2);        // z: r before the reaction
    std::swap(cur, next);
  }
}

TEST(Reaction, UnknownValues) {
  circuit c;
  c.latch("d", "r", 1);
  c.latch("e", "s", 0);
  c.inputs = {"a", "b"};
  c.outputs = {"y_and", "y_or"};
  c.declare();
  c.names({"a", "r"}, "d", {"11 1"});
  c.names({"a", "b"}, "y_and", {"11 1"});
  c.names({"a", "b"}, "y_or", {"1- 1", "-1 1"});
  c.build();
  // The slots are r 0, s 1, d 2, e 3, a 4, b 5, y_and 6 and y_or 7.
  const long a = c.at("in", 0), b = c.at("in", 1), y_and = c.at("out", 0), y_or = c.at("out", 1);
  std::vector<int> cur(static_cast<std::size_t>(c.V())), next(cur.size());
  c.aut->etat_init(cur.data());
  // AND(0, unknown) is decided; OR(0, unknown) is not: the reaction fails,
  // every equation is still evaluated and the registers stay.
  cur[a] = 0;
  cur[b] = 2;
  EXPECT_EQ(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()), 0);
  EXPECT_EQ(next[y_and], 0);
  EXPECT_EQ(next[y_or], 2);
  EXPECT_EQ(next[c.at("next", 0)], 0);
  EXPECT_EQ(next[0], 1);
  EXPECT_EQ(next[1], 0);
  // Decided everywhere: the next-state variable without equation keeps its
  // copied 2, so its register becomes 2.
  cur[b] = 1;
  EXPECT_EQ(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()), 1);
  EXPECT_EQ(next[y_or], 1);
  EXPECT_EQ(next[0], 0);
  EXPECT_EQ(next[1], 2);
  // An input value other than 0, 1 and 2 reads as 0.
  cur[a] = 7;
  EXPECT_EQ(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()), 1);
  EXPECT_EQ(next[y_or], 1);
  EXPECT_EQ(next[y_and], 0);
}

TEST(Reaction, CircuitWithoutEquationNeverReacts) {
  circuit c;
  c.inputs = {"a"};
  c.declare();
  c.build();
  std::vector<int> cur{1}, next{0};
  // With no equation at all the reaction reports 0, and next is a copy of cur.
  EXPECT_EQ(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()), 0);
  EXPECT_EQ(next[0], 1);
}

// ---- Names in several classes, each against a direct simulation.

namespace {

// Runs the automaton for the given input vectors (every input known) and
// checks each reaction against step(state, inputs) -> (next state, outputs).
using step_fn = std::function<std::pair<std::vector<int>, std::vector<int>>(const std::vector<int>&,
                                                                            const std::vector<int>&)>;

// Drives the automaton from its initial state for the given number of cycles. Each cycle feeds
// pseudo-random 0/1 inputs, computes the expected result with step from the registers' values in
// index order, then requires a decided reaction. It checks every output slot, and for each
// register both its slot and its next-state slot against the expected next state.
void expect_runs_like(circuit& c, const step_fn& step, int cycles, unsigned seed) {
  const int n = c.aut->nb_state_vars(), ni = c.aut->nb_inputs(), no = c.aut->nb_outputs();
  std::vector<int> cur(static_cast<std::size_t>(c.V())), next(cur.size());
  c.aut->etat_init(cur.data());
  std::vector<int> state(c.aut->initial_values, c.aut->initial_values + n);
  unsigned x = seed;
  for (int t = 0; t < cycles; ++t) {
    std::vector<int> in(static_cast<std::size_t>(ni));
    for (int i = 0; i < ni; ++i) {
      // A linear congruential step; bit 16 of x is the input value.
      x = x * 1103515245u + 12345u;
      in[static_cast<std::size_t>(i)] = static_cast<int>((x >> 16) & 1u);
      cur[static_cast<std::size_t>(c.at("in", i))] = in[static_cast<std::size_t>(i)];
    }
    const auto [new_state, outs] = step(state, in);
    ASSERT_EQ(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()), 1) << "cycle " << t;
    for (int i = 0; i < no; ++i)
      EXPECT_EQ(next[static_cast<std::size_t>(c.at("out", i))], outs[static_cast<std::size_t>(i)])
          << "output " << c.aut->nom_output(i) << " cycle " << t;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(next[static_cast<std::size_t>(i)], new_state[static_cast<std::size_t>(i)])
          << "register " << c.aut->nom_state_var(i) << " cycle " << t;
      EXPECT_EQ(next[static_cast<std::size_t>(c.at("next", i))], new_state[static_cast<std::size_t>(i)]);
    }
    state = new_state;
    std::swap(cur, next);
  }
}

}  // namespace

TEST(SharedNames, RegistersThatAreOutputs) {
  // The shape of b01: two registers are also outputs, read by the logic.
  circuit c;
  c.latch("n10", "OVERFLW_REG", 0);
  c.latch("n29", "OUTP_REG", 0);
  c.latch("n14", "S", 1);
  c.inputs = {"LINE1", "LINE2"};
  c.outputs = {"OUTP_REG", "OVERFLW_REG"};
  c.locals = {"u"};
  c.declare();
  // The count is 3 registers and 3 next states, 2 inputs, 2 output slots (although both outputs
  // are registers) and 1 local, 11 in all.
  EXPECT_EQ(c.V(), 2 * 3 + 2 + 2 + 1);
  // A name that is both register and output resolves to its register slot, which is 1 here, after
  // OVERFLW_REG at 0.
  EXPECT_EQ(c.dec->ident_associe("OUTP_REG"), 1);
  // The only row has output 0, so u is 1 except when LINE1 and S are both 1, as the step below
  // uses.
  c.names({"LINE1", "S"}, "u", {"11 0"});
  c.names({"u", "OUTP_REG"}, "n10", {"01 1", "10 1"});
  c.names({"LINE2", "OVERFLW_REG"}, "n29", {"1- 1", "-1 1"});
  c.names({"S"}, "n14", {"0 1"});
  EXPECT_TRUE(c.build().empty());
  EXPECT_EQ(c.aut->nom_output(0), "OUTP_REG");
  EXPECT_TRUE(c.aut->identify_undef_variables().empty());
  // The output slot's BDD variable carries another name, one that contains a space, while the
  // expression at that slot keeps the signal's name.
  const std::string alias = c.m().Name_var_by_index(c.at("out", 0));
  EXPECT_NE(alias, "OUTP_REG");
  EXPECT_NE(alias.find(' '), std::string::npos);
  EXPECT_EQ(c.aut->wood_associee()->exp_by_index(c.at("out", 0))->name, "OUTP_REG");
  expect_runs_like(
      c,
      [](const std::vector<int>& s, const std::vector<int>& in) {
        const int ovf = s[0], outp = s[1], st = s[2];
        const int u = !(in[0] && st);
        // The expected next state follows register order (OVERFLW_REG, OUTP_REG, S). The outputs,
        // in output order OUTP_REG then OVERFLW_REG, are the registers' values from before the
        // reaction.
        return std::make_pair(std::vector<int>{u != outp, in[1] || ovf, !st}, std::vector<int>{outp, ovf});
      },
      40, 1);
}

TEST(SharedNames, ShiftRegisterLoadingAnInput) {
  circuit c;
  c.latch("in", "r1", 0);
  c.latch("r1", "r2", 1);
  c.latch("r2", "r3", 0);
  c.inputs = {"in"};
  c.outputs = {"y"};
  c.declare();
  c.names({"r3", "in"}, "y", {"11 1"});
  EXPECT_TRUE(c.build().empty());
  // The latch's next-state name "in" resolves to the input's own slot, and r1, itself a next state
  // of r2, resolves to its register slot 0.
  EXPECT_EQ(c.dec->ident_associe("in"), c.at("in", 0));
  EXPECT_EQ(c.dec->ident_associe("r1"), 0);
  expect_runs_like(
      c,
      [](const std::vector<int>& s, const std::vector<int>& in) {
        // Each register shifts in the previous one's old value, and y reads r3 from before the
        // reaction.
        return std::make_pair(std::vector<int>{in[0], s[0], s[1]}, std::vector<int>{s[2] && in[0]});
      },
      40, 2);
}

TEST(SharedNames, TwoLatchesLoadOneSignalAndALatchLoadsAnOutput) {
  circuit c;
  c.latch("x", "r1", 0);
  c.latch("x", "r2", 1);
  c.latch("o", "r3", 0);
  c.inputs = {"a", "b"};
  c.outputs = {"o"};
  c.declare();
  c.names({"a", "b"}, "x", {"10 1", "01 1"});
  c.names({"r1", "r2", "r3"}, "o", {"1-- 1", "-1- 1", "--1 1"});
  EXPECT_TRUE(c.build().empty());
  // The cover of o is the output's own equation; the latches read copies.
  EXPECT_EQ(c.dec->ident_associe("o"), c.at("out", 0));
  // The shared next-state name x resolves to the first latch's next-state slot.
  EXPECT_EQ(c.dec->ident_associe("x"), c.at("next", 0));
  Bddexpressionwood* w = c.aut->wood_associee();
  EXPECT_EQ(w->exp_by_index(c.at("next", 1))->dependances, (index_set{c.at("next", 0)}));
  EXPECT_EQ(w->exp_by_index(c.at("next", 2))->dependances, (index_set{c.at("out", 0)}));
  EXPECT_EQ(w->exp_by_index(c.at("out", 0))->dependances.size(), 3U);
  EXPECT_TRUE(c.aut->identify_undef_variables().empty());
  expect_runs_like(
      c,
      [](const std::vector<int>& s, const std::vector<int>& in) {
        // x is a XOR b, matching the two cover rows; o is the OR of the old register values.
        const int x = in[0] != in[1];
        const int o = s[0] || s[1] || s[2];
        return std::make_pair(std::vector<int>{x, x, o}, std::vector<int>{o});
      },
      40, 3);
}

TEST(Reaction, OrderFollowsTheDates) {
  // x (index 1) reads y (index 2): in index order x comes too early.
  circuit c;
  c.inputs = {"a"};
  c.outputs = {"x", "y"};
  c.declare();
  c.names({"y"}, "x", {"0 1"});
  c.names({"a"}, "y", {"1 1"});
  c.aut = std::make_unique<b_automaton>(c.dec.get(), nullptr, c.m().Bdd_one(), c.m().Bdd_zero());
  // The slots are a 0, x 1 and y 2, with x and y starting unknown.
  std::vector<int> cur{1, 2, 2}, next(3);
  // Without build the equations have no dates, so they are evaluated in index order. x reads the
  // unknown y and stays 2, y becomes 1, and the reaction fails.
  EXPECT_EQ(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()), 0);  // undated
  EXPECT_EQ(next, (std::vector<int>{1, 2, 1}));
  // After sort returns no message, three levels exist and y is evaluated before x, so x = NOT 1 =
  // 0.
  EXPECT_TRUE(c.aut->sort().empty());
  EXPECT_EQ(c.aut->nb_level, 3);
  EXPECT_EQ(c.aut->evaluation_etat_suivant(cur.data(), 0, next.data()), 1);
  EXPECT_EQ(next, (std::vector<int>{1, 0, 1}));
}

TEST(StateLayout, ClassesFollowOneAnotherInTheirOrder) {
  // The arguments are 3 registers, 2 inputs, 4 outputs and 1 local; the next registers repeat the
  // register count. Each class starts where the previous one ends: 0, 3, 6, 8 and 12, for a size
  // of 13.
  const state_layout l(3, 2, 4, 1);
  struct expected_span {
    slot_span span;
    int first, count;
  };
  const expected_span cases[] = {{l.registers(), 0, 3},
                                 {l.next_registers(), 3, 3},
                                 {l.inputs(), 6, 2},
                                 {l.outputs(), 8, 4},
                                 {l.locals(), 12, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.span.first, c.first);
    EXPECT_EQ(c.span.count, c.count);
  }
  EXPECT_EQ(l.size(), 13);
  // Output 2 is at 8 + 2 = 10. The inputs cover slots 6 and 7 only, so 8 lies outside them.
  EXPECT_EQ(l.outputs()[2], 10);
  EXPECT_TRUE(l.inputs().contains(7));
  EXPECT_FALSE(l.inputs().contains(8));
  EXPECT_EQ(state_layout(0, 0, 0, 0).size(), 0);
}
