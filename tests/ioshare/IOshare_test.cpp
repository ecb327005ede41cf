// The client against blocks made by the tests. The message box is replaced by
// one that writes its three lines to the error stream, so that the refusals
// run without a display and their text can be checked.
#include "ioshare/IOshare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ioshare/IOshare_block.h"
#include "tests/ioshare/test_block.h"

namespace {

void stderr_box(const char* line1, const char* line2, const char* line3) {
  std::fprintf(stderr, "box[%s|%s|%s]\n", line1, line2, line3);
}

class IOshareClient : public ::testing::Test {
 protected:
  void SetUp() override { set_ioshare_message_box(stderr_box); }
  void TearDown() override { set_ioshare_message_box(nullptr); }
};

using IOshareClientDeathTest = IOshareClient;

const std::string name49(49, 'n');

}  // namespace

TEST(IOshareBlock, NameIsDerivedFromTheBaseName) {
  EXPECT_STREQ(ioshare::block_base_name, "Global/IOshare");
  EXPECT_STREQ(ioshare::block_name, "/Global_IOshare");
}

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
    int unterminated_input, unterminated_output;  // slot to fill up to its end, or -1
    const char* message;
  };
  const refusal cases[] = {
      {"empty object", 0, 0, 0, -1, -1, "holds 0 bytes, fewer than the 4521 of its layout"},
      {"one byte short", 4520, 0, 0, -1, -1, "holds 4520 bytes, fewer than the 4521 of its layout"},
      {"negative input count", 4521, -1, 0, -1, -1, "declares -1 inputs, from 0 to 41 allowed"},
      {"42 inputs", 4521, 42, 0, -1, -1, "declares 42 inputs, from 0 to 41 allowed"},
      {"negative output count", 4521, 0, -7, -1, -1, "declares -7 outputs, from 0 to 41 allowed"},
      {"50 outputs", 4521, 0, 50, -1, -1, "declares 50 outputs, from 0 to 41 allowed"},
      {"input name without NUL", 4521, 3, 1, 2, -1,
       "input name 2 has no NUL byte within its 50 bytes"},
      {"output name without NUL", 4521, 1, 41, -1, 40,
       "output name 40 has no NUL byte within its 50 bytes"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    test_block b({}, {}, c.size);
    if (c.size >= ioshare::block_size) {
      b.set_word(ioshare::nb_inputs_offset, c.nb_inputs);
      b.set_word(ioshare::nb_outputs_offset, c.nb_outputs);
      if (c.unterminated_input >= 0)
        std::memset(ioshare::input_name(b.view, c.unterminated_input), 'x',
                    ioshare::name_slot_size);
      if (c.unterminated_output >= 0)
        std::memset(ioshare::output_name(b.view, c.unterminated_output), 'x',
                    ioshare::name_slot_size);
    }
    const std::string text = "shared block " + b.name + "(:)? " + c.message;
    EXPECT_EXIT(IOsharemem_client(7, b.name.c_str()), ::testing::ExitedWithCode(1),
                text + "\n" + "box\\[" + text + "\\|\\|\\]\n");
    if (c.size >= ioshare::block_size) {
      EXPECT_EQ(b.word(ioshare::output_clock_offset), 0);
    }
  }
}

TEST_F(IOshareClient, ConnectsToAFullBlockAndResetsTheOutputClock) {
  std::vector<std::string> inputs, outputs;
  for (int i = 0; i < ioshare::name_slots; ++i) {
    inputs.push_back(name49.substr(0, 45) + "i" + std::to_string(i % 10) + "_" +
                     std::to_string(i / 10));
    outputs.push_back("o" + std::to_string(i));
  }
  // A larger object is fine: only the block's 4521 bytes are used.
  test_block b(inputs, outputs, 8192);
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
  b.publish(std::vector<int>(41, 1), 1);
  EXPECT_EQ(client.receive(), 1);
  EXPECT_EQ(client.input_is_set(inputs[40]), 1);
  EXPECT_EQ(inputs[40].size(), 49u);
}

TEST_F(IOshareClient, ReceiveTakesEachPublicationOnce) {
  test_block b({"a", "b"}, {"y"});
  IOsharemem_client client(1, b.name.c_str());

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.receive(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(11));
  EXPECT_EQ(client.input_is_set("a"), 0);

  b.publish({1, 0}, 1);
  EXPECT_EQ(client.receive(), 1);
  EXPECT_EQ(client.last_input_clock, 1);
  EXPECT_EQ(client.input_is_set("a"), 1);
  EXPECT_EQ(client.input_is_set("b"), 0);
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
  b.publish({0}, -1);
  // A receive that paused would take 11 ms each: 100 of them over a second.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(client.receive(), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(client.input_is_set("a"), 1);
}

TEST_F(IOshareClient, NamesMatchWholeAndUnknownNamesAreIgnored) {
  test_block b({"a", "ab", "a"}, {"y", "z", "y"});
  IOsharemem_client client(7, b.name.c_str());
  b.publish({1, 2, 0}, 1);
  ASSERT_EQ(client.receive(), 1);
  // The last slot of a name wins.
  EXPECT_EQ(client.input_is_set("a"), 0);
  EXPECT_EQ(client.input_is_set("ab"), 2);
  for (const char* unknown : {"", "b", "abc", "A"})
    EXPECT_EQ(client.input_is_set(unknown), 0) << unknown;
  EXPECT_EQ(client.input_is_set(std::string("ab\0", 3)), 0);

  client.setreset_output("y", 1);
  client.setreset_output("w", 5);
  client.setreset_output("", 6);
  EXPECT_EQ(ioshare::output_value(b.view, 0).load(), 1);
  EXPECT_EQ(ioshare::output_value(b.view, 1).load(), 0);
  EXPECT_EQ(ioshare::output_value(b.view, 2).load(), 1);
  for (int i = 3; i < ioshare::value_slots; ++i)
    EXPECT_EQ(ioshare::output_value(b.view, i).load(), 0) << i;
  client.setreset_output("z", 2);
  EXPECT_EQ(ioshare::output_value(b.view, 1).load(), 2);
}

TEST_F(IOshareClient, OutputsRefreshAdvancesTheOutputClock) {
  test_block b({}, {"y"});
  IOsharemem_client client(7, b.name.c_str());
  client.outputs_refresh();
  client.outputs_refresh();
  EXPECT_EQ(b.word(ioshare::output_clock_offset), 2);
  EXPECT_EQ(b.word(ioshare::input_clock_offset), 0);
  EXPECT_EQ(b.word(ioshare::lock_slot_offset), 0);
}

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
  EXPECT_EQ(client.input_is_set(full), 0);
  EXPECT_EQ(client.input_is_set(full.substr(0, 49)), 0);
  client.setreset_output(full, 1);
  EXPECT_EQ(ioshare::output_value(b.view, 0).load(), 0);
}
