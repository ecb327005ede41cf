// Staged output files: nothing under the final name before commit, the
// temporary removed on abandon, on destruction and on a fatal exit; each
// kind of existing file is replaced, written in place or refused.
#include "app/run/staged_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tests/app/run/temp_dir_test.h"
#include "util/fatal.h"
#include "util/stop_registry.h"

namespace fs = std::filesystem;

namespace {

class StagedFile : public temp_dir_test {
 protected:
  // Counting the folder's entries shows whether a temporary was left behind beside the target.
  int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir_), {})); }
  static std::string read(const fs::path& p) { return read_file(p); }
};

TEST_F(StagedFile, AppearsUnderItsNameOnlyWhenCommitted) {
  const fs::path target = dir_ / "wave.vcd";
  // An old file under the target name must stay readable until commit.
  std::ofstream(target) << "old";
  staged_file f;
  ASSERT_EQ(f.open(target.string()), "");
  f.stream() << "new contents\n";
  EXPECT_EQ(read(target), "old");
  EXPECT_TRUE(fs::exists(f.temporary_name()));
  // The temporary lives in the target's own folder, which keeps it on the same file system as the
  // target so that commit can rename it into place.
  EXPECT_EQ(fs::path(f.temporary_name()).parent_path(), dir_);
  EXPECT_EQ(f.commit(), "");
  EXPECT_EQ(read(target), "new contents\n");
  // After commit only the target remains; the temporary was renamed, not copied.
  EXPECT_EQ(entries(), 1);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and then restored. With a mask of 022
  // the file must be 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the usual mode, not mkstemp's private one";
}

TEST_F(StagedFile, AbandonedOrDestroyedLeavesNothing) {
  {
    staged_file f;
    ASSERT_EQ(f.open((dir_ / "a.vcd").string()), "");
    f.stream() << "partial";
    // While open, the temporary is the only entry, because the target a.vcd doesn't exist yet.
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
  // The message starts with "cannot create PATH: " followed by the system's reason, so only the
  // prefix is compared.
  EXPECT_EQ(error.rfind("cannot create " + (dir_ / "missing" / "w.vcd").string() + ": ", 0), 0U) << error;
}

TEST_F(StagedFile, FatalExitRemovesTheTemporary) {
  const std::string target = (dir_ / "w.vcd").string();
  // The block runs in a child process, and the staged file is leaked there, so the temporary can
  // only be removed by the hook fatal_exit runs. Exit code 3 marks a failed open instead.
  EXPECT_EXIT(
      {
        auto* f = new staged_file();  // never destroyed: only the exit hook can clean up
        if (!f->open(target).empty()) std::exit(3);
        f->stream() << "half";
        std::cerr << "stopping" << std::endl;
        fatal_exit(1);
      },
      testing::ExitedWithCode(1), "stopping");
  // Checked in the parent after the child has gone.
  EXPECT_EQ(entries(), 0);
}

TEST_F(StagedFile, InterruptRemovesTheTemporary) {
  const std::string target = (dir_ / "w.vcd").string();
  // The child must die by SIGTERM itself, so the installed handler removes the temporary and then
  // lets the signal end the process; reaching exit(4) would mean the signal didn't kill it.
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

TEST_F(StagedFile, EachKindOfTargetIsReplacedWrittenInPlaceOrRefused) {
  // Every case starts from a folder holding only what it sets up.
  struct target_case {
    const char* name;
    std::function<void(const fs::path&)> make;  // sets up dir/out
    std::string error;                          // "" when written
    bool in_place;
  };
  const std::vector<target_case> cases = {
      {"absent", [](const fs::path&) {}, "", false},
      {"regular", [](const fs::path& out) { std::ofstream(out) << "old"; }, "", false},
      {"FIFO", [](const fs::path& out) { ASSERT_EQ(mkfifo(out.c_str(), 0600), 0); }, "", true},
      {"folder", [](const fs::path& out) { fs::create_directory(out); }, "it is a folder", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / "out";
    c.make(out);
    // find_output_target classifies the target without writing anything, and for a refused kind
    // open must give the same message.
    const output_target t = find_output_target(out.string());
    if (!c.error.empty()) {
      EXPECT_EQ(t.kind, output_target::refused);
      EXPECT_EQ(t.error, "cannot write " + out.string() + ": " + c.error);
      staged_file f;
      EXPECT_EQ(f.open(out.string()), t.error);
    } else {
      EXPECT_EQ(t.kind == output_target::in_place, c.in_place);
    }
    // Clears the path so the next case starts from an empty folder.
    fs::remove_all(out);
  }
}

TEST_F(StagedFile, ASymlinkStaysALinkToTheReplacedFile) {
  fs::create_directory(dir_ / "data");
  std::ofstream(dir_ / "data" / "w.vcd") << "old";
  fs::create_symlink("data/w.vcd", dir_ / "link.vcd");
  fs::create_symlink("data/new.vcd", dir_ / "dangling.vcd");
  // The temporary goes beside the file the link names, and commit writes through the link, so a
  // dangling link creates data/new.vcd.
  for (const char* link : {"link.vcd", "dangling.vcd"}) {
    SCOPED_TRACE(link);
    staged_file f;
    ASSERT_EQ(f.open((dir_ / link).string()), "");
    EXPECT_EQ(fs::path(f.temporary_name()).parent_path(), dir_ / "data") << "beside the file the link names";
    f.stream() << "new\n";
    ASSERT_EQ(f.commit(), "");
    EXPECT_TRUE(fs::is_symlink(dir_ / link));
    EXPECT_EQ(read(dir_ / link), "new\n");
  }
  EXPECT_EQ(read(dir_ / "data" / "w.vcd"), "new\n");
}

TEST_F(StagedFile, DevicesFifosAndSocketsAreWrittenInPlace) {
  // A FIFO: its reader gets the text, and the FIFO stays a FIFO.
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string captured = (dir_ / "captured").string();
  const std::string reader = "cat '" + fifo.string() + "' > '" + captured + "' &";
  // Opening a FIFO for writing blocks until a reader has it open, so cat is started in the
  // background first.
  ASSERT_EQ(std::system(reader.c_str()), 0);
  {
    staged_file f;
    ASSERT_EQ(f.open(fifo.string()), "");
    // An empty temporary name means the text goes straight to the target with no temporary file.
    EXPECT_EQ(f.temporary_name(), "");
    f.stream() << "through the pipe\n";
    EXPECT_EQ(f.commit(), "");
  }
  // Waits up to 200 × 10 ms = 2 s for the background reader to write out what it got.
  for (int i = 0; i < 200 && read(captured).empty(); ++i) usleep(10000);
  EXPECT_EQ(read(captured), "through the pipe\n");
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A listening socket receives the text through a connection.
  const fs::path socket_path = dir_ / "sock";
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  // A listen backlog of 1 lets the staged file's connection wait until accept, which is only
  // called after commit.
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 1), 0);
  {
    staged_file f;
    ASSERT_EQ(f.open(socket_path.string()), "");
    f.stream() << "through the socket\n";
    EXPECT_EQ(f.commit(), "");
  }
  const int connection = accept(server, nullptr, nullptr);
  char got[64] = {};
  // 19 bytes is the length of "through the socket\n".
  EXPECT_EQ(::read(connection, got, sizeof got - 1), 19);
  EXPECT_STREQ(got, "through the socket\n");
  close(connection);
  close(server);

  // A character device: /dev/null stays a device; /dev/full says why it failed.
  {
    staged_file f;
    ASSERT_EQ(f.open("/dev/null"), "");
    f.stream() << "nothing\n";
    EXPECT_EQ(f.commit(), "");
  }
  staged_file full;
  ASSERT_EQ(full.open("/dev/full"), "");
  full.stream() << "too much\n";
  // The write to /dev/full fails with ENOSPC, and the failure is reported by commit rather than by
  // the stream.
  EXPECT_EQ(full.commit(), "cannot write /dev/full: No space left on device");
}

}  // namespace
