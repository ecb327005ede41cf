// The batched trace-log stream: same bytes as a file stream, flushes that
// cost nothing, a file that always ends with a whole line while the text
// is being written, nothing lost when the program ends on an error or a
// signal, and the reason of a failed write.
#include "app/run/batched_log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tests/app/run/temp_dir_test.h"
#include "util/fatal.h"
#include "util/stop_registry.h"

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

TEST_F(BatchedLog, AFullBlockWritesOnlyItsWholeLines) {
  const fs::path path = dir_ / "t.log";
  batched_ofstream b(32);
  ASSERT_TRUE(b.open(path.string()));
  b << "7 --> one\n8 --> two";
  EXPECT_EQ(read(path), "");
  b << "\n9 --> three and more";  // the block overflows: its whole lines go, "9 ..." waits
  EXPECT_EQ(read(path), "7 --> one\n8 --> two\n");
  const std::string longer(80, 'x');  // a line longer than the block goes out as it is
  b << longer;
  EXPECT_GT(read(path).size(), 20U);
  EXPECT_TRUE(b.close());
  EXPECT_EQ(read(path), "7 --> one\n8 --> two\n9 --> three and more" + longer);
}

TEST_F(BatchedLog, ASignalWritesTheBufferedWholeLines) {
  const fs::path path = dir_ / "t.log";
  EXPECT_EXIT(
      {
        stop_registry::install_handlers();
        auto* b = new batched_ofstream(32);
        if (!b->open(path.string())) std::exit(3);
        b->write_on_stop();
        *b << "1 --> model\n2 --> inputs\n3 --> outputs\n4 --> na";  // more than a block
        std::raise(SIGINT);
        std::exit(4);
      },
      testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(read(path), "1 --> model\n2 --> inputs\n3 --> outputs\n");
}

TEST_F(BatchedLog, AFailedWriteIsKeptWithItsReason) {
  batched_ofstream b(8);
  ASSERT_TRUE(b.open("/dev/full"));
  b << "1 --> model\n2 --> inputs\n";
  EXPECT_EQ(b.error(), ENOSPC);
  EXPECT_FALSE(b.close());
  EXPECT_EQ(b.error(), ENOSPC);
}

TEST_F(BatchedLog, AFileThatCannotBeOpenedDiscardsItsText) {
  batched_ofstream b;
  EXPECT_FALSE(b.open((dir_ / "no" / "t.log").string()));
  b << "lost" << std::endl;
  b.close();
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
