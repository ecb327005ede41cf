// The batched trace-log stream: same bytes as a file stream, flushes that
// cost nothing, and nothing lost when the program ends on an error.
#include "app/run/batched_log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tests/run/temp_dir_test.h"
#include "util/fatal.h"

namespace fs = std::filesystem;

namespace {

class BatchedLog : public temp_dir_test {
 protected:
  static std::string read(const fs::path& p) { return read_file(p); }
};

TEST_F(BatchedLog, SameBytesAsAFileStreamAndFlushDefersTheWrite) {
  const fs::path batched = dir_ / "b.log", plain = dir_ / "p.log";
  batched_ofstream b;
  ASSERT_TRUE(b.open(batched.string()));
  std::ofstream p(plain);
  std::string big(3 << 20, 'z');  // more than one block
  for (int i = 0; i < 5000; ++i) {
    b << i << " --> rule " << i % 7 << std::endl;
    p << i << " --> rule " << i % 7 << std::endl;
    if (i == 2500) {
      b << big << '\n';
      p << big << '\n';
    }
    b.put('#');
    p.put('#');
  }
  EXPECT_LT(fs::file_size(batched), fs::file_size(plain)) << "flushes do not write";
  b.close();
  p.close();
  EXPECT_EQ(read(batched), read(plain));
}

TEST_F(BatchedLog, FatalExitWritesWhatWasBuffered) {
  const fs::path path = dir_ / "t.log";
  EXPECT_EXIT(
      {
        auto* b = new batched_ofstream();  // never destroyed, as the reader's trace log
        if (!b->open(path.string())) std::exit(3);
        b->write_on_stop();
        *b << "1 --> model" << std::endl << "2 --> inputs" << std::endl;
        std::cerr << "syntax error" << std::endl;
        fatal_exit(1);
      },
      testing::ExitedWithCode(1), "syntax error");
  EXPECT_EQ(read(path), "1 --> model\n2 --> inputs\n");
}

TEST_F(BatchedLog, AFileThatCannotBeOpenedDiscardsItsText) {
  batched_ofstream b;
  EXPECT_FALSE(b.open((dir_ / "no" / "t.log").string()));
  b << "lost" << std::endl;
  b.close();
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
