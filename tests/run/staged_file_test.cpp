// Staged output files: nothing under the final name before commit, the
// temporary removed on abandon, on destruction and on a fatal exit.
#include "app/run/staged_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tests/run/temp_dir_test.h"
#include "util/fatal.h"
#include "util/stop_registry.h"

namespace fs = std::filesystem;

namespace {

// Fixture built on temp_dir_test; dir_ is the test's own directory, so counting its entries shows
// whether a temporary was left behind.
class StagedFile : public temp_dir_test {
 protected:
  // Walks a directory_iterator to its end: 0 means nothing is left in dir_, and 1 after a commit
  // means only the target is there.
  int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir_), {})); }
  static std::string read(const fs::path& p) { return read_file(p); }
};

TEST_F(StagedFile, AppearsUnderItsNameOnlyWhenCommitted) {
  const fs::path target = dir_ / "wave.vcd";
  // The old contents show that opening and writing leave the target alone until commit.
  std::ofstream(target) << "old";
  staged_file f;
  ASSERT_EQ(f.open(target.string()), "");
  f.stream() << "new contents\n";
  EXPECT_EQ(read(target), "old");
  EXPECT_TRUE(fs::exists(f.temporary_name()));
  // The temporary must sit in the target's own directory, not in a system temporary folder.
  EXPECT_EQ(fs::path(f.temporary_name()).parent_path(), dir_);
  EXPECT_EQ(f.commit(), "");
  EXPECT_EQ(read(target), "new contents\n");
  EXPECT_EQ(entries(), 1);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The mask can only be read by setting it, so the second call puts it back; with a mask of 022
  // the expected mode is 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the usual mode, not mkstemp's private one";
}

TEST_F(StagedFile, AbandonedOrDestroyedLeavesNothing) {
  {
    // Leaving this scope destroys f without a commit, which must remove its temporary.
    staged_file f;
    ASSERT_EQ(f.open((dir_ / "a.vcd").string()), "");
    f.stream() << "partial";
    EXPECT_EQ(entries(), 1);
  }
  EXPECT_EQ(entries(), 0);
  staged_file g;
  ASSERT_EQ(g.open((dir_ / "b.vcd").string()), "");
  g.abandon();
  EXPECT_EQ(entries(), 0);
}

TEST_F(StagedFile, RefusesAFolderThatDoesNotExist) {
  staged_file f;
  const std::string error = f.open((dir_ / "missing" / "w.vcd").string());
  // rfind at position 0 checks that the error starts with this prefix; the system's reason follows
  // the colon.
  EXPECT_EQ(error.rfind("cannot create " + (dir_ / "missing" / "w.vcd").string() + ": ", 0), 0U) << error;
}

TEST_F(StagedFile, FatalExitRemovesTheTemporary) {
  const std::string target = (dir_ / "w.vcd").string();
  // The block runs in a child process; the parent counts the directory's entries after the child
  // has exited.
  EXPECT_EXIT(
      {
        auto* f = new staged_file();  // never destroyed: only the exit hook can clean up
        if (!f->open(target).empty()) std::exit(3);
        f->stream() << "half";
        std::cerr << "stopping" << std::endl;
        fatal_exit(1);
      },
      testing::ExitedWithCode(1), "stopping");
  EXPECT_EQ(entries(), 0);
}

TEST_F(StagedFile, InterruptRemovesTheTemporary) {
  const std::string target = (dir_ / "w.vcd").string();
  // The child must still die by SIGTERM after the handler has removed the temporary; std::exit(4)
  // is reached only if the signal does not end the process.
  EXPECT_EXIT(
      {
        stop_registry::install_handlers();
        auto* f = new staged_file();
        if (!f->open(target).empty()) std::exit(3);
        f->stream() << "half" << std::flush;
        std::raise(SIGTERM);
        std::exit(4);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(entries(), 0);
}

}  // namespace
