// Equations and the wood: tables, learning and replacement, look-ups and
// their messages; dates, loops and orders on the small cases; the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <streambuf>

#include "tests/wood/wood_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// arrays_length starts at 1 and doubles to hold the variables: 3 variables need 4 slots. Declaring
// "b" again adds neither a variable nor a slot.
TEST(WoodTables, CapacityDoublesWithTheVariables) {
  wood_fixture f;
  EXPECT_EQ(f.w.arrays_length, 1);
  EXPECT_EQ(f.w.nb_bdd_vars, 0);
  f.var("a");
  f.var("b");
  f.var("c");
  EXPECT_EQ(f.w.arrays_length, 4);
  EXPECT_EQ(f.w.nb_bdd_vars, 3);
  f.var("b");
  EXPECT_EQ(f.w.arrays_length, 4);
  EXPECT_EQ(f.w.nb_bdd_vars, 3);
}

// 43 variables take the tables through 8, 16 and 32 slots to 64. The equation, the users and the
// late dates written before must survive each copy, and the new slots start empty.
TEST(WoodTables, GrowingKeepsEquationsUsersAndLateDates) {
  wood_fixture f;
  f.var("a");
  f.var("b");
  f.var("x");
  Bddexpression* x = f.eq("x", f.AND(f.v("a"), f.v("b")));
  f.w.late_date[0] = 7;
  for (int i = 0; i < 40; ++i) f.var("n" + std::to_string(i));
  EXPECT_EQ(f.w.arrays_length, 64);
  EXPECT_EQ(f.w.nb_bdd_vars, 43);
  EXPECT_EQ(f.w.exp_by_index(2), x);
  EXPECT_EQ(as_vector(x->dependances), (std::vector<long>{0, 1}));
  EXPECT_EQ(as_vector(f.w.users[0]), std::vector<long>{2});
  EXPECT_EQ(f.w.late_date[0], 7);
  EXPECT_TRUE(f.w.users[42].empty());
  EXPECT_EQ(f.w.exp_by_index(42), nullptr);
}

// The counts sit on both sides of the doublings (4/5, 64/65) and include 0, so reserving ahead
// must never leave larger tables than growing one variable at a time.
TEST(WoodTables, ReservingEndsWithTheTablesOfCreatingOneByOne) {
  for (long count : {0L, 1L, 3L, 4L, 5L, 43L, 64L, 65L}) {
    SCOPED_TRACE(count);
    wood_fixture plain, reserved;
    reserved.m.reserve_variables(count);
    reserved.w.reserve_bdd_vars(count);
    for (long i = 0; i < count; ++i) {
      plain.var("n" + std::to_string(i));
      reserved.var("n" + std::to_string(i));
    }
    EXPECT_EQ(reserved.w.arrays_length, plain.w.arrays_length);
    EXPECT_EQ(reserved.w.nb_bdd_vars, plain.w.nb_bdd_vars);
    EXPECT_EQ(reserved.m.arrays_size, plain.m.arrays_size);
    EXPECT_EQ(reserved.m.var_names, plain.m.var_names);
  }
}

// An equation keeps its name whatever the string it was given becomes: as
// a view of its variable's name when they agree, else as its own copy.
TEST(WoodLearning, EquationNamesOutliveTheGivenStrings) {
  // The name is longer than the small-string buffer, so a name that still pointed into the given
  // string would show the '?' after assign. When the names agree, x's name shares the data of
  // var_names[1].
  wood_fixture f;
  f.var("a");
  f.var("x_with_a_name_longer_than_sso");
  f.var("y");
  std::string name = "x_with_a_name_longer_than_sso";
  Bddexpression* x = new Bddexpression(name, &f.w, f.v(name), f.v("a"), 0, 0);
  std::string other = "not the variable's name";
  Bddexpression* y = new Bddexpression(other, &f.w, f.v("y"), f.NOT(f.v("a")), 0, 0);
  name.assign(name.size(), '?');
  other.assign(other.size(), '?');
  EXPECT_EQ(x->name, "x_with_a_name_longer_than_sso");
  EXPECT_EQ(x->name.data(), f.m.var_names[1].data());
  EXPECT_EQ(y->name, "not the variable's name");
  EXPECT_TRUE(x->exp_definition.empty());
}

// x = a AND b lands at index 2; each input it reads gains 2 among its users.
TEST(WoodLearning, EquationEntersAtItsLeftMember) {
  wood_fixture f;
  f.var("a");
  f.var("b");
  f.var("x");
  f.var("k");
  Bddexpression* x = f.eq("x", f.AND(f.v("a"), f.v("b")));
  EXPECT_EQ(f.w.exp_by_index(2), x);
  EXPECT_EQ(x->weight, 1);
  EXPECT_EQ(x->usertype, 0);
  EXPECT_EQ(x->abstract_flag, 0);
  EXPECT_EQ(as_vector(x->dependances), (std::vector<long>{0, 1}));
  EXPECT_EQ(as_vector(f.w.users[0]), std::vector<long>{2});
  EXPECT_EQ(as_vector(f.w.users[1]), std::vector<long>{2});
  EXPECT_EQ(f.w.exp_number(), 1);

  // k sits at index 3 and no variable lists it as a user.
  Bddexpression* k = f.eq("k", f.m.Bdd_one());  // a constant reads nothing
  EXPECT_TRUE(k->dependances.empty());
  for (long i = 0; i < 4; ++i) EXPECT_EQ(f.w.users[i].count(3), 0U);

  CaptureStderr();
  f.w.learn_expression(x);  // twice: nothing changes
  EXPECT_EQ(GetCapturedStderr(), "");
  // Learning x a second time prints nothing and does not add it again; the count of 2 is x and k.
  EXPECT_EQ(f.w.exp_number(), 2);
  EXPECT_EQ(as_vector(f.w.users[0]), std::vector<long>{2});
  EXPECT_EQ(f.w.nb_level, 0);
}

// Replacing x's equation removes x from the users of a, which only the first equation read; b
// keeps x, and c gains it.
TEST(WoodLearning, SecondEquationReplacesTheFirst) {
  wood_fixture f;
  for (const char* n : {"a", "b", "c", "x"}) f.var(n);
  f.eq("x", f.AND(f.v("a"), f.v("b")));
  Bddexpression* second = f.eq("x", f.OR(f.v("b"), f.v("c")));
  EXPECT_EQ(f.w.exp_by_index(3), second);
  EXPECT_EQ(f.w.exp_number(), 1);
  EXPECT_TRUE(f.w.users[0].empty());
  EXPECT_EQ(as_vector(f.w.users[1]), std::vector<long>{3});
  EXPECT_EQ(as_vector(f.w.users[2]), std::vector<long>{3});
}

// A null expression and a constant left member are both refused with a message, and no table
// changes.
TEST(WoodLearning, RefusedEquationsLeaveTheWoodUnchanged) {
  wood_fixture f;
  f.var("a");
  CaptureStderr();
  f.w.learn_expression(nullptr);
  EXPECT_EQ(GetCapturedStderr(),
            "INTERNAL ERROR in Bddexpressionwood::learn_expression():\nno expression !!!\n\n");
  CaptureStderr();
  auto* constant_left = new Bddexpression("k", &f.w, f.m.Bdd_one(), f.v("a"), 0, 0);
  EXPECT_EQ(GetCapturedStderr(),
            "INTERNAL ERROR in Bddexpressionwood::learn_expression():\nno left member in expression\n\n");
  EXPECT_EQ(f.w.exp_number(), 0);
  EXPECT_TRUE(f.w.users[0].empty());
  delete constant_left;  // never learnt, so not the wood's
}

// exp() numbers equations by index, not by the order they were learnt: y at index 2 is 0 and x at
// index 3 is 1. An input's index gives null silently, but a bad number or an unknown index gives
// null with a message.
TEST(WoodLookups, ExpByNumberIndexAndBdd) {
  wood_fixture f;
  for (const char* n : {"a", "b", "y", "x"}) f.var(n);
  Bddexpression* x = f.eq("x", f.v("a"));
  Bddexpression* y = f.eq("y", f.v("b"));
  EXPECT_EQ(f.w.exp(0), y);
  EXPECT_EQ(f.w.exp(1), x);
  EXPECT_EQ(f.w.exp_by_bdd(f.v("x")), x);
  CaptureStderr();
  EXPECT_EQ(f.w.exp_by_index(0), nullptr);  // an input: silently null
  EXPECT_EQ(GetCapturedStderr(), "");
  CaptureStderr();
  EXPECT_EQ(f.w.exp(2), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "ERROR in Bddexpressionwood::exp(): 2 bad number ...\npossible: {2,3}\n");
  CaptureStderr();
  EXPECT_EQ(f.w.exp_by_index(4), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "ERROR in Bddexpressionwood::exp_by_index : id `4' not found!\n");
  CaptureStderr();
  EXPECT_EQ(f.w.exp_by_bdd(f.m.Bdd_one()), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "ERROR in Bddexpressionwood::exp_by_bdd : bdd not found!\n");
}

// Inputs a, b; x = a AND b; y = NOT x; z = x OR y.
struct xyz : wood_fixture {
  // Indices: a 0, b 1, x 2, y 3, z 4.
  xyz() {
    for (const char* n : {"a", "b", "x", "y", "z"}) var(n);
    eq("x", AND(v("a"), v("b")));
    eq("y", NOT(v("x")));
    eq("z", OR(v("x"), v("y")));
  }
};

// The loop x = y AND a, y = x OR b, with a at 0, b at 1, x at 2, y at 3.
struct xy_loop : wood_fixture {
  // Each of x and y reads the other, and nothing outside the pair reads either.
  xy_loop() {
    for (const char* n : {"a", "b", "x", "y"}) var(n);
    eq("x", AND(v("y"), v("a")));
    eq("y", OR(v("x"), v("b")));
  }
};

// Early dates: x 1, y 2 and z 3, so the level is 4. Late dates: z 0 and y 1; x gets 2, the larger
// of what z (1) and y (2) ask; a and b get 3.
TEST(WoodDates, ChainOfThree) {
  xyz f;
  EXPECT_EQ(f.w.compute_dates(), 4);
  std::vector<long> early, late;
  for (long i = 2; i <= 4; ++i) early.push_back(f.w.exp_by_index(i)->early_date);
  for (long i = 0; i <= 4; ++i) late.push_back(f.w.late_date[i]);
  EXPECT_EQ(early, (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(late, (std::vector<long>{3, 3, 2, 1, 0}));
  EXPECT_EQ(as_vector(f.w.earliest_sort()), (std::vector<long>{2, 3, 4}));
  EXPECT_EQ(as_vector(f.w.latest_sort()), (std::vector<long>{2, 3, 4}));
  EXPECT_TRUE(f.w.loop_detection().empty());

  // The early date is cleared by hand, yet the second call still returns 4 and leaves it at 0,
  // since a nonzero nb_level marks the wood as dated.
  f.w.exp_by_index(2)->early_date = 0;  // dated once: a second call changes nothing
  EXPECT_EQ(f.w.compute_dates(), 4);
  EXPECT_EQ(f.w.exp_by_index(2)->early_date, 0);
}

// reset_dates undoes a dating before a new one: the equations' early dates
// and their own late dates go back to 0; the inputs' late dates and
// nb_level stay.
TEST(WoodDates, ResetDates) {
  // After dating, a and b hold late date 3, and that is what stays.
  xyz f;
  f.w.compute_dates();
  f.w.reset_dates();
  std::vector<long> early, late;
  for (long i = 2; i <= 4; ++i) early.push_back(f.w.exp_by_index(i)->early_date);
  for (long i = 0; i <= 4; ++i) late.push_back(f.w.late_date[i]);
  EXPECT_EQ(early, (std::vector<long>{0, 0, 0}));
  EXPECT_EQ(late, (std::vector<long>{3, 3, 0, 0, 0}));
  EXPECT_EQ(f.w.nb_level, 4);
}

// The serial changes with the equations and the dates, and with nothing
// else; two woods never show the same number.
TEST(WoodSerial, ChangesWithEquationsAndDatesOnly) {
  struct step {
    const char* what;
    void (*run)(xyz& f);
    bool changes;
  };
  // The steps run in this order on one wood, each checked against the serial just before it.
  // Dating a second time counts as no change because compute_dates returns at once.
  const step steps[] = {
      {"dating", [](xyz& f) { f.w.compute_dates(); }, true},
      {"orders and queries",
       [](xyz& f) {
         f.w.earliest_order();
         f.w.earliest_sort();
         f.w.loop_detection();
         f.w.exp(1);
       },
       false},
      {"dating an already dated wood", [](xyz& f) { f.w.compute_dates(); }, false},
      {"a new variable", [](xyz& f) { f.var("u"); }, false},
      {"room for more variables", [](xyz& f) { f.w.reserve_bdd_vars(1000); }, false},
      {"an equation", [](xyz& f) { f.eq("u", f.v("a")); }, true},
      {"an equation replaced", [](xyz& f) { f.eq("u", f.v("b")); }, true},
      {"the dates reset", [](xyz& f) { f.w.reset_dates(); }, true},
      {"a date written, then marked",
       [](xyz& f) {
         // The date is written into the table directly and then marked; the step as a whole must
         // count as a change.
         f.w.late_date[0] = 9;
         f.w.mark_changed();
       },
       true},
  };
  xyz f;
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    const unsigned long before = f.w.serial();
    s.run(f);
    EXPECT_EQ(f.w.serial() != before, s.changes);
  }
  // A wood built the same way from scratch must still show a serial of its own.
  xyz other;
  EXPECT_NE(other.w.serial(), f.w.serial());
}

// A wood with an input and no equation dates to level 0, with empty orders and no loop.
TEST(WoodDates, ConstantsTiesAndEmptyWood) {
  wood_fixture empty;
  empty.var("a");
  EXPECT_EQ(empty.w.compute_dates(), 0);
  EXPECT_TRUE(empty.w.earliest_sort().empty());
  EXPECT_TRUE(empty.w.loop_detection().empty());

  wood_fixture f;
  for (const char* n : {"a", "k", "q", "p"}) f.var(n);
  // k = 0 reads nothing, so both of its dates stay 0; q and p read a and get early date 1, which
  // gives a level of 2. Ties in the orders fall back to index order.
  f.eq("k", f.m.Bdd_zero());
  f.eq("q", f.v("a"));
  f.eq("p", f.NOT(f.v("a")));
  EXPECT_EQ(f.w.compute_dates(), 2);
  EXPECT_EQ(f.w.exp_by_index(1)->early_date, 0);
  EXPECT_EQ(f.w.late_date[1], 0);
  EXPECT_EQ(as_vector(f.w.earliest_sort()), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(as_vector(f.w.latest_sort()), (std::vector<long>{1, 2, 3}));
}

// Going around the cycle x and y take turns until nb_level passes 8 (2 x 4), which happens at 10.
// Loop detection lists both.
TEST(WoodDates, LoopIsFound) {
  xy_loop f;
  const long level = f.w.compute_dates();
  EXPECT_GT(level, 2 * f.w.nb_bdd_vars);
  EXPECT_EQ(as_vector(f.w.loop_detection()), (std::vector<long>{2, 3}));
  // The propagation runs around the cycle until nb_level passes 2 x 4.
  EXPECT_EQ(level, 10);
  EXPECT_EQ(f.w.exp_by_index(2)->early_date, 9);
  EXPECT_EQ(f.w.exp_by_index(3)->early_date, 8);
  EXPECT_EQ(as_vector(std::vector<long>(f.w.late_date, f.w.late_date + 4)), (std::vector<long>{1, 2, 2, 1}));
}

// Each level is indented three more spaces and shown as "| name (index)", with the readings in
// increasing index. A variable already shown above is written with "-->" and not expanded, which
// also ends the walk around a loop.
TEST(WoodReports, DependencyTrees) {
  {
    wood_fixture f;
    for (const char* n : {"a", "b", "x", "y"}) f.var(n);
    f.eq("x", f.AND(f.v("a"), f.v("b")));
    f.eq("y", f.OR(f.v("x"), f.v("b")));
    std::ostringstream out;
    f.w.stat_early_dep(out, 3);
    EXPECT_EQ(out.str(), "y (3)\n   | b (1)\n   | x (2)\n      | a (0)\n      | b (1) -->\n");
  }
  {
    xy_loop f;
    std::ostringstream out;
    f.w.stat_early_dep(out, 2);
    EXPECT_EQ(out.str(), "x (2)\n   | a (0)\n   | y (3)\n      | b (1)\n      | x (2) -->\n");
  }
}

// The loop report goes to the unbuffered standard error, where every piece
// handed to the stream is a system call: a line of a deep tree must be one
// piece, not one per level of its indent.
TEST(WoodReports, DeepTreeIsWrittenALineAtATime) {
  // Every call by which the stream hands text to the buffer counts as one write.
  struct counting_buffer : std::streambuf {
    long writes = 0;
    std::string text;
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      ++writes;
      text.append(s, static_cast<std::size_t>(n));
      return n;
    }
    int_type overflow(int_type c) override {
      ++writes;
      text += static_cast<char>(c);
      return c;
    }
  };
  // A ring of 300 buffers: b0 reads b299, which reads b298, ...
  wood_fixture f;
  // The tree runs once around the ring, one line per buffer, and ends with b0 shown again with
  // "-->": 301 lines.
  const int n = 300;
  for (int i = 0; i < n; ++i) f.var("b" + std::to_string(i));
  for (int i = 0; i < n; ++i) f.eq("b" + std::to_string(i), f.v("b" + std::to_string((i + n - 1) % n)));
  counting_buffer buffer;
  std::ostream out(&buffer);
  f.w.stat_early_dep(out, f.index("b0"));
  const long lines = std::count(buffer.text.begin(), buffer.text.end(), '\n');
  EXPECT_EQ(lines, n + 1);
  EXPECT_EQ(buffer.text.substr(buffer.text.rfind("   | ")),
            "   | b0 (" + std::to_string(f.index("b0")) + ") -->\n");
  // At most four writes per line, however deep the indent.
  EXPECT_LE(buffer.writes, 4 * lines);
}

// Addresses are masked. In the level rows each equation appears at its early date and at its late
// date; each equation line shows (early, late) and the variables read and reading. Inputs show
// only their late date.
TEST(WoodReports, StatisticsAndListing) {
  xyz f;
  f.w.compute_dates();
  std::ostringstream out;
  out << f.w;
  EXPECT_EQ(
      without_addresses(out.str()),
      "wood Bddexpression statistics:\n"
      "  - adress: ADDR\n"
      "  - bbd variables number of the bdd manager: 5\n"
      "  - variables number used : 5\n"
      "  - arrays's length  : 8\n"
      "  - expression ids set {2,3,4}\n"
      "  - nb levels 4\n"
      "      level: 0\n        early date: \n        late date: 4 \n"
      "      level: 1\n        early date: 2 \n        late date: 3 \n"
      "      level: 2\n        early date: 3 \n        late date: 2 \n"
      "      level: 3\n        early date: 4 \n        late date: \n"
      "      level: 4\n        early date: \n        late date: \n"
      "\n"
      "   earliest date sorting:\n2 3 4 \n\n"
      "   latest date sorting:\n2 3 4 \n\n"
      "Equations list:\n"
      "0: a = - dates (0,3)  to vars {2}\n"
      "1: b = - dates (0,3)  to vars {2}\n"
      "2: (ADDR) <x> [type:0]x = a * b  weight: 1 usertype: 0 dates (1,2) from vars {0,1}  to vars {3,4}\n"
      "3: (ADDR) <y> [type:0]y = !x  weight: 1 usertype: 0 dates (2,1) from vars {2}  to vars {4}\n"
      "4: (ADDR) <z> [type:0]z = x + y  weight: 1 usertype: 0 dates (3,0) from vars {2,3}  to vars {}\n");
}

// An undated wood reports a level count of 0, with every equation at level 0 for both dates.
TEST(WoodReports, UndatedStatisticsShowOneLevel) {
  xyz f;
  std::ostringstream out;
  f.w.stat(out);
  const std::string text = out.str();
  EXPECT_NE(
      text.find("  - nb levels 0\n      level: 0\n        early date: 2 3 4 \n        late date: 2 3 4 \n\n"),
      std::string::npos)
      << text;
}

TEST(WoodReports, SetNotationAndEquationLine) {
  std::ostringstream out;
  out << std::set<long>{} << " " << std::set<long>{3, 1, 2};
  EXPECT_EQ(out.str(), "{} {1,2,3}");
  wood_fixture f;
  for (const char* n : {"a", "b", "x"}) f.var(n);
  // Setting the user type changes the equation line.
  Bddexpression* x = f.eq("x", f.AND(f.v("a"), f.NOT(f.v("b"))));
  x->setUserType(1);
  std::ostringstream line;
  line << *x;
  EXPECT_EQ(without_addresses(line.str()), "(ADDR) <x> [type:1]x = a * !b  weight: 1 usertype: 1");
}

// Of the variables loop detection lists, those on a cycle: two equations
// reading each other, or one reading itself, not those that only read a
// cycle.
TEST(WoodDates, OnCyclesLeavesOutTheLoopsReaders) {
  {
    // x and y read each other, r reads x, and t reads r. All four are listed as loop variables,
    // but only x and y lie on the cycle.
    wood_fixture f;
    for (const char* n : {"a", "x", "y", "r", "t"}) f.var(n);
    f.eq("x", f.AND(f.v("a"), f.v("y")));
    f.eq("y", f.NOT(f.v("x")));
    f.eq("r", f.v("x"));
    f.eq("t", f.OR(f.v("r"), f.v("a")));
    const std::list<long> loop = f.w.loop_detection();
    EXPECT_EQ(loop.size(), 4u);
    std::vector<long> found = f.w.on_cycles(loop);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<long>{f.index("x"), f.index("y")}));
  }
  {
    // s reads itself, so it is on a cycle alone.
    wood_fixture f;
    for (const char* n : {"a", "s"}) f.var(n);
    f.eq("s", f.OR(f.v("s"), f.v("a")));
    const std::list<long> loop = f.w.loop_detection();
    EXPECT_EQ(f.w.on_cycles(loop), (std::vector<long>{f.index("s")}));
  }
  // An empty list gives an empty result.
  wood_fixture empty;
  EXPECT_TRUE(empty.w.on_cycles({}).empty());
}
