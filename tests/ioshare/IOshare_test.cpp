// The client against blocks made by the tests. The failure handler writes
// the report to the error stream as the window program's box would lay it
// out (three lines, the middle one empty), so that the text can be checked.
#include "ioshare/IOshare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ioshare/IOshare_block.h"
#include "tests/ioshare/test_block.h"

namespace {

// Prints the problem and the advice on one line, between "box[" and "]" and separated by "||". The
// death tests match this line after the message the client prints first.
void stderr_box(const char* problem, const char* advice) {
  std::fprintf(stderr, "box[%s||%s]\n", problem, advice);
}

// Each test installs stderr_box and resets the handler to nullptr at the end, so no handler
// carries over into the next test.
class IOshareClient : public ::testing::Test {
 protected:
  void SetUp() override { set_ioshare_failure_handler(stderr_box); }
  void TearDown() override { set_ioshare_failure_handler(nullptr); }
};

using IOshareClientDeathTest = IOshareClient;

// 49 characters, one short of the 50-byte name slot, which leaves room for the NUL.
const std::string name49(49, 'n');

}  // namespace

// The block name is the base name with its "/" replaced by "_" and a leading "/" added.
TEST(IOshareBlock, NameIsDerivedFromTheBaseName) {
  EXPECT_STREQ(ioshare::block_base_name, "Global/IOshare");
  EXPECT_STREQ(ioshare::block_name, "/Global_IOshare");
}

// A block name that was never created makes the client exit with status 1. It prints the problem
// and the advice on two lines, then the box. The "?" and "[" are escaped because EXPECT_EXIT
// matches its third argument as a regular expression.
TEST_F(IOshareClientDeathTest, MissingBlockShowsTheMapFailureBox) {
  const std::string missing = unique_block_name();
  EXPECT_EXIT(IOsharemem_client(7, missing.c_str()), ::testing::ExitedWithCode(1),
              "message Windows: Could not map view of file 2\n"
              " Probablement serveur de mémoire partagée non lancé \\?\n"
              "box\\[message Windows: Could not map view of file 2\\|\\| Probablement serveur de "
              "mémoire partagée non lancé \\?\\]\n");
}

TEST_F(IOshareClientDeathTest, RefusesBlocksItCannotUseSafely) {
  struct refusal {
    const char* what;
    std::size_t size;
    int nb_inputs, nb_outputs;
    // -1 leaves the name slots as test_block wrote them.
    int unterminated_input, unterminated_output;  // slot to fill up to its end, or -1
    const char* message;
  };
  // Sizes are tested from 0 up to one byte short of 4521. Counts are tested one past each end of
  // the range 0 to 41.
  const refusal cases[] = {
      {"empty object", 0, 0, 0, -1, -1, "holds 0 bytes, fewer than the 4521 of its layout"},
      {"one byte short", 4520, 0, 0, -1, -1, "holds 4520 bytes, fewer than the 4521 of its layout"},
      {"negative input count", 4521, -1, 0, -1, -1, "declares -1 inputs, from 0 to 41 allowed"},
      {"42 inputs", 4521, 42, 0, -1, -1, "declares 42 inputs, from 0 to 41 allowed"},
      {"negative output count", 4521, 0, -7, -1, -1, "declares -7 outputs, from 0 to 41 allowed"},
      {"50 outputs", 4521, 0, 50, -1, -1, "declares 50 outputs, from 0 to 41 allowed"},
      {"input name without NUL", 4521, 3, 1, 2, -1, "input name 2 has no NUL byte within its 50 bytes"},
      {"output name without NUL", 4521, 1, 41, -1, 40, "output name 40 has no NUL byte within its 50 bytes"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    test_block b({}, {}, c.size);
    // Only an object at least as large as the layout has count words and slots to set. Smaller
    // objects are left as created.
    if (c.size >= ioshare::block_size) {
      b.set_word(ioshare::nb_inputs_offset, c.nb_inputs);
      b.set_word(ioshare::nb_outputs_offset, c.nb_outputs);
      // Filling all 50 bytes with 'x' leaves the slot with no NUL. Input slot 2 of 3 and output
      // slot 40 of 41 both lie within the declared counts.
      if (c.unterminated_input >= 0)
        std::memset(ioshare::input_name(b.view, c.unterminated_input), 'x', ioshare::name_slot_size);
      if (c.unterminated_output >= 0)
        std::memset(ioshare::output_name(b.view, c.unterminated_output), 'x', ioshare::name_slot_size);
    }
    // "(:)?" accepts the name followed by a colon or not. These refusals carry no advice, so the
    // box ends in "||]".
    const std::string text = "shared block " + b.name + "(:)? " + c.message;
    EXPECT_EXIT(IOsharemem_client(7, b.name.c_str()), ::testing::ExitedWithCode(1),
                text + "\n" + "box\\[" + text + "\\|\\|\\]\n");
    // EXPECT_EXIT runs the client in a child process, so this check reads whatever the child left
    // in the shared block.
    if (c.size >= ioshare::block_size) {
      EXPECT_EQ(b.word(ioshare::output_clock_offset), 0);
    }
  }
}

TEST_F(IOshareClient, ConnectsToAFullBlockAndResetsTheOutputClock) {
  std::vector<std::string> inputs, outputs;
  // Every input name is 45 'n' followed by "i", a digit, "_" and a digit: 49 characters for each i
  // from 0 to 40, such as "…i0_4" for i = 40. The names differ only at their ends, so a lookup
  // must compare whole names.
  for (int i = 0; i < ioshare::name_slots; ++i) {
    inputs.push_back(name49.substr(0, 45) + "i" + std::to_string(i % 10) + "_" + std::to_string(i / 10));
    outputs.push_back("o" + std::to_string(i));
  }
  // A larger object is fine: only the block's 4521 bytes are used.
  test_block b(inputs, outputs, 8192);
  // A stale clock of 77 and values published at clock 0 before connecting: the connection must set
  // the output clock to 0 and start with every input at 0.
  b.set_word(ioshare::output_clock_offset, 77);
  b.publish(std::vector<int>(41, 1), 0);
  IOsharemem_client client(7, b.name.c_str());
  EXPECT_EQ(client.nb_inputs, 41);
  EXPECT_EQ(client.nb_outputs, 41);
  EXPECT_EQ(client.last_input_clock, 0);
  EXPECT_EQ(client.input_values, std::vector<int>(41, 0));
  EXPECT_EQ(b.word(ioshare::output_clock_offset), 0);
  // Values in the block count only once a receive has taken them.
  EXPECT_EQ(client.input_is_set(inputs[40]), 0);
  // Clock 1 differs from the client's last_input_clock of 0, so this is a new publication.
  b.publish(std::vector<int>(41, 1), 1);
  EXPECT_EQ(client.receive(), 1);
  EXPECT_EQ(client.input_is_set(inputs[40]), 1);
  // Confirms that the matched name has the full 49 bytes.
  EXPECT_EQ(inputs[40].size(), 49u);
}

TEST_F(IOshareClient, ReceiveTakesEachPublicationOnce) {
  test_block b({"a", "b"}, {"y"});
  IOsharemem_client client(1, b.name.c_str());

  // With nothing new, receive returns 0 only after a pause, measured here as at least 11 ms.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.receive(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(11));
  EXPECT_EQ(client.input_is_set("a"), 0);

  b.publish({1, 0}, 1);
  EXPECT_EQ(client.receive(), 1);
  EXPECT_EQ(client.last_input_clock, 1);
  EXPECT_EQ(client.input_is_set("a"), 1);
  EXPECT_EQ(client.input_is_set("b"), 0);
  // The clock has not moved since the last receive, so there is nothing new.
  EXPECT_EQ(client.receive(), 0);

  // Two publications between polls: one new set of inputs, the latest.
  b.publish({0, 1}, 2);
  b.publish({1, 1}, 3);
  EXPECT_EQ(client.receive(), 1);
  EXPECT_EQ(client.last_input_clock, 3);
  EXPECT_EQ(client.input_is_set("a"), 1);
  EXPECT_EQ(client.input_is_set("b"), 1);
  EXPECT_EQ(client.receive(), 0);

  // Values written without a clock move are not taken.
  b.publish({0, 0}, 3);
  EXPECT_EQ(client.receive(), 0);
  EXPECT_EQ(client.input_is_set("a"), 1);
}

TEST_F(IOshareClient, EndedSharingReturnsAtOnceEveryTime) {
  test_block b({"a"}, {"y"});
  IOsharemem_client client(2, b.name.c_str());
  b.publish({1}, 1);
  EXPECT_EQ(client.receive(), 1);
  // A clock of -1 ends the sharing.
  b.publish({0}, -1);
  // A receive that paused would take 11 ms each: 100 of them over a second.
  const auto start = std::chrono::steady_clock::now();
  // ASSERT stops at the first receive that does not return -1.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(client.receive(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // Inputs taken before the sharing ended are kept.
  EXPECT_EQ(client.input_is_set("a"), 1);
}

TEST_F(IOshareClient, NamesMatchWholeAndUnknownNamesAreIgnored) {
  // "a" fills input slots 0 and 2 and "y" fills output slots 0 and 2, so both duplicate cases are
  // exercised.
  test_block b({"a", "ab", "a"}, {"y", "z", "y"});
  IOsharemem_client client(7, b.name.c_str());
  b.publish({1, 2, 0}, 1);
  ASSERT_EQ(client.receive(), 1);
  // The last slot of a name wins.
  EXPECT_EQ(client.input_is_set("a"), 0);
  EXPECT_EQ(client.input_is_set("ab"), 2);
  // Matching is exact and case-sensitive: a prefix, an extension or another case does not match.
  for (const char* unknown : {"", "b", "abc", "A"}) EXPECT_EQ(client.input_is_set(unknown), 0) << unknown;
  // A three-byte string ending in NUL does not match "ab", so the std::string's full length is
  // compared.
  EXPECT_EQ(client.input_is_set(std::string("ab\0", 3)), 0);

  // Unlike the input lookup, setting "y" writes both of its slots, 0 and 2. The unknown names "w"
  // and "" write nothing, so every slot from 3 up stays 0.
  client.setreset_output("y", 1);
  client.setreset_output("w", 5);
  client.setreset_output("", 6);
  EXPECT_EQ(ioshare::output_value(b.view, 0).load(), 1);
  EXPECT_EQ(ioshare::output_value(b.view, 1).load(), 0);
  EXPECT_EQ(ioshare::output_value(b.view, 2).load(), 1);
  for (int i = 3; i < ioshare::value_slots; ++i) EXPECT_EQ(ioshare::output_value(b.view, i).load(), 0) << i;
  // Setting a name again replaces the value in its slot.
  client.setreset_output("z", 2);
  EXPECT_EQ(ioshare::output_value(b.view, 1).load(), 2);
}

// Each outputs_refresh adds one to the output clock. The input clock and the lock slot are left at
// 0.
TEST_F(IOshareClient, OutputsRefreshAdvancesTheOutputClock) {
  test_block b({}, {"y"});
  IOsharemem_client client(7, b.name.c_str());
  client.outputs_refresh();
  client.outputs_refresh();
  EXPECT_EQ(b.word(ioshare::output_clock_offset), 2);
  EXPECT_EQ(b.word(ioshare::input_clock_offset), 0);
  EXPECT_EQ(b.word(ioshare::lock_slot_offset), 0);
}

// After connecting, the peer fills both name slots with 'q' and no NUL and writes huge counts.
TEST_F(IOshareClient, ReadsStayInsideSlotsThePeerOverwritesLater) {
  const std::string full(ioshare::name_slot_size, 'q');
  test_block b({"a"}, {"y"});
  IOsharemem_client client(7, b.name.c_str());
  b.publish({1}, 1);
  ASSERT_EQ(client.receive(), 1);
  std::memset(ioshare::input_name(b.view, 0), 'q', ioshare::name_slot_size);
  std::memset(ioshare::output_name(b.view, 0), 'q', ioshare::name_slot_size);
  // The counts were taken at connection: a later count cannot move the reads.
  b.set_word(ioshare::nb_inputs_offset, 1000000);
  b.set_word(ioshare::nb_outputs_offset, 1000000);
  // Neither 50 nor 49 'q' characters match any input. Setting an output of that name leaves output
  // slot 0 at 0.
  EXPECT_EQ(client.input_is_set(full), 0);
  EXPECT_EQ(client.input_is_set(full.substr(0, 49)), 0);
  client.setreset_output(full, 1);
  EXPECT_EQ(ioshare::output_value(b.view, 0).load(), 0);
}

namespace {

// The owner's permissions and ownership of a test block, changed by path.
void set_mode(const test_block& b, mode_t mode) {
  // ASSERT ends the calling test when chmod fails.
  ASSERT_EQ(chmod(ioshare::block_path(b.name).c_str(), mode), 0);
}

}  // namespace

TEST_F(IOshareClientDeathTest, RefusesABlockThatOthersMayDrive) {
  struct refusal {
    const char* what;
    mode_t mode;
    uid_t owner;  // 0: the test's own user
    const char* message;
  };
  const refusal cases[] = {
      {"group may write", 0620, 0, "may be written by other users \\(mode 0620\\)"},
      {"others may write", 0602, 0, "may be written by other users \\(mode 0602\\)"},
      {"everyone may write", 0666, 0, "may be written by other users \\(mode 0666\\)"},
      {"another owner", 0600, 65534, "belongs to user 65534, not to this user \\(0\\)"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root may hand the file to another user, so the case is skipped with a note otherwise.
    if (c.owner != 0 && geteuid() != 0) {
      std::fprintf(stderr, "skipped '%s': only root can give a block away\n", c.what);
      continue;
    }
    test_block b({"a"}, {"y"});
    // 77 is set so that the check after the exit shows the client refused before writing anything,
    // which a successful connection would have reset to 0.
    b.set_word(ioshare::output_clock_offset, 77);
    set_mode(b, c.mode);
    if (c.owner != 0) {
      ASSERT_EQ(chown(ioshare::block_path(b.name).c_str(), c.owner, 0), 0);
    }
    const std::string text = "shared block " + b.name + " " + c.message;
    // The pattern requires the message, then a line that advises removing /dev/shm plus the name,
    // then the box that repeats both.
    EXPECT_EXIT(IOsharemem_client(7, b.name.c_str()), ::testing::ExitedWithCode(1),
                text + "\n.*remove it \\(rm /dev/shm" + b.name + "\\)[^\n]*\nbox\\[" + text +
                    "\\|\\|.*rm /dev/shm" + b.name);
    // Refused before anything was written.
    EXPECT_EQ(b.word(ioshare::output_clock_offset), 77);
  }
  // Others may read: only writing lets them drive the simulator.
  test_block b({"a"}, {"y"});
  // Mode 0644 lets others read but not write, and it is accepted.
  set_mode(b, 0644);
  IOsharemem_client client(7, b.name.c_str());
  EXPECT_EQ(client.nb_inputs, 1);
}

TEST_F(IOshareClientDeathTest, OneSimulatorServesABlockAtATime) {
  test_block b({"a"}, {"y"});
  // A peer's claim is another range: it never keeps the simulator out.
  const int peer_fd = shm_open(b.name.c_str(), O_RDWR, 0);
  ASSERT_TRUE(ioshare::take_claim(peer_fd, ioshare::claimant::peer));
  {
    IOsharemem_client first(7, b.name.c_str());
    // Set after the first client connected, so an unchanged 5 shows the refused second client
    // wrote nothing.
    b.set_word(ioshare::output_clock_offset, 5);
    EXPECT_EXIT(IOsharemem_client(7, b.name.c_str()), ::testing::ExitedWithCode(1),
                "another simulator already serves the shared block " + b.name + "\n");
    EXPECT_EQ(b.word(ioshare::output_clock_offset), 5);
    // The first one goes on serving.
    b.publish({1}, 1);
    EXPECT_EQ(first.receive(), 1);
    EXPECT_EQ(first.input_is_set("a"), 1);
  }
  // The claim ends with the client that held it.
  IOsharemem_client next(7, b.name.c_str());
  EXPECT_EQ(b.word(ioshare::output_clock_offset), 0);
  close(peer_fd);
}

// Cuts the block to a smaller size after connecting. Every kind of access then ends the program
// with status 1 and a message giving the remaining size.
TEST_F(IOshareClientDeathTest, ABlockCutWhileInUseEndsTheProgramWithAReport) {
  struct cut {
    const char* what;
    off_t size;
    void (*access)(IOsharemem_client&);
  };
  const cut cases[] = {
      {"setreset_output", 0, [](IOsharemem_client& c) { c.setreset_output("y", 1); }},
      {"outputs_refresh", 0, [](IOsharemem_client& c) { c.outputs_refresh(); }},
      {"input_is_set", 0, [](IOsharemem_client& c) { (void)c.input_is_set("a"); }},
      {"receive", 0, [](IOsharemem_client& c) { (void)c.receive(); }},
      // Short of the layout, yet every page the client touches is still there:
      // the polling turn sees it.
      {"receive, nothing faults", 4520, [](IOsharemem_client& c) { (void)c.receive(); }},
  };
  for (const cut& c : cases) {
    SCOPED_TRACE(c.what);
    test_block b({"a"}, {"y"});
    // The block is made in the parent. The connection, the cut and the access all run in the
    // child.
    EXPECT_EXIT(
        {
          IOsharemem_client client(7, b.name.c_str());
          b.cut_to(c.size);
          c.access(client);
        },
        ::testing::ExitedWithCode(1),
        "shared block " + b.name + " was cut or removed while in use: it holds " + std::to_string(c.size) +
            " bytes of the 4521 of its layout\n");
  }
}

// A SIGBUS that did not come from the block must still kill the process. The pattern accepts empty
// error output or the sanitizer's report.
TEST_F(IOshareClientDeathTest, AFaultElsewhereStillEndsTheProcess) {
  test_block b({"a"}, {"y"});
  // Killed by SIGBUS, silently; in a sanitizer build its own handler, which
  // was there before the client's, reports the signal instead.
  EXPECT_DEATH(
      {
        IOsharemem_client client(7, b.name.c_str());
        raise(SIGBUS);
      },
      "^$|AddressSanitizer: BUS");
}

namespace {

// Collects the problem text of each report. Each case clears it first.
std::vector<std::string> g_boxes;
void recording_box(const char* problem, const char*) { g_boxes.push_back(problem); }

}  // namespace

TEST_F(IOshareClient, ABlockRemovedWhileInUseEndsTheLinkWithAReport) {
  // Replaces the fixture's handler for this test. TearDown still resets it to nullptr.
  set_ioshare_failure_handler(recording_box);
  struct removal {
    const char* what;
    bool end_sharing_first, replace;
    std::size_t boxes;
  };
  const removal cases[] = {
      {"removed", false, false, 1},
      {"replaced by another block", false, true, 1},
      // The peer's own way out: nothing to report.
      {"sharing ended, then removed", true, false, 0},
  };
  for (const removal& c : cases) {
    SCOPED_TRACE(c.what);
    g_boxes.clear();
    test_block b({"a"}, {"y"});
    IOsharemem_client client(7, b.name.c_str());
    b.publish({1}, 1);
    ASSERT_EQ(client.receive(), 1);
    EXPECT_EQ(client.receive(), 0);
    if (c.end_sharing_first) b.publish({0}, -1);
    // Unlinks the name while the client keeps its mapping. With replace set, a new object is
    // created under the same name, which is not the mapped one.
    shm_unlink(b.name.c_str());
    if (c.replace) close(shm_open(b.name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    // Both receives return -1, but the check that follows allows at most one report, so the second
    // receive adds none.
    EXPECT_EQ(client.receive(), -1);
    EXPECT_EQ(client.receive(), -1);
    ASSERT_EQ(g_boxes.size(), c.boxes);
    if (c.boxes > 0) {
      EXPECT_EQ(g_boxes[0], "shared block " + b.name + " was removed or replaced while in use");
    }
    // The values taken before stay.
    EXPECT_EQ(client.input_is_set("a"), 1);
  }
}
