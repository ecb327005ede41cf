// quillet-peer against a small fake simulator: a thread that runs the linked
// loop of the simulator on the real client, for the circuit y = a and b,
// z = a or b. Every test gives the peer a block name of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ioshare/IOshare.h"
#include "tests/ioshare/test_block.h"

// Each spawned peer gets the test's own environment through this.
extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;
// How long a wait for the peer may last before the test fails: a guard
// against a hang, with room for a sanitizer build on a busy machine.
constexpr auto deadline_span = std::chrono::seconds(120);

// Reads the whole file into a string. A file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process id keeps apart the paths of test processes that run side by side.
std::string temp_path(const std::string& tag) {
  return ::testing::TempDir() + "quillet_peer_" + std::to_string(getpid()) + "_" + tag;
}

// One run of quillet-peer with its standard streams in files, or its
// standard input on a pipe that the test keeps open.
class peer_run {
 public:
  peer_run(std::vector<std::string> args, const std::string& stdin_text, bool keep_stdin_open = false)
      : tag_(unique_block_name().substr(1)) {
    out_ = temp_path(tag_ + ".out");
    err_ = temp_path(tag_ + ".err");
    const std::string in = temp_path(tag_ + ".in");
    std::ofstream(in) << stdin_text;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_fds[2] = {-1, -1};
    // With a kept-open input, the peer reads the pipe's read end as fd 0. Both original ends are
    // closed in the child, so the test's write end is the only writer, and closing it later gives
    // the peer end of input.
    if (keep_stdin_open) {
      if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
      posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
      posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
      posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    } else {
      // Otherwise the text was written to a file first, so the peer sees the whole input and then
      // its end.
      posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The peer's path also serves as argv[0]. args must outlive the spawn, because argv points
    // into its strings.
    args.insert(args.begin(), QUILLET_PEER);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, QUILLET_PEER, &actions, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("posix_spawn");
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the write end. close_input or the destructor later ends the peer's
    // input.
    if (keep_stdin_open) {
      close(pipe_fds[0]);
      stdin_ = pipe_fds[1];
    }
  }
  // Any peer still running is killed and reaped, so a failed assertion leaves no process behind.
  // pid_ is 0 once a wait has reaped the peer.
  ~peer_run() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) close(stdin_);
  }

  // Polls the error stream until the peer says its block is ready.
  bool wait_ready() {
    const auto deadline = clock_type::now() + deadline_span;
    while (clock_type::now() < deadline) {
      if (err().find(" ready, ") != std::string::npos) return true;
      if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = 0;
      if (pid_ == 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Waits for the peer to end; its wait status, or -1 after the deadline.
  int finish() {
    const auto deadline = clock_type::now() + deadline_span;
    while (pid_ > 0 && clock_type::now() < deadline) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_)
        pid_ = 0;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pid_ == 0 ? status_ : -1;
  }
  // A peer that died of a signal, or that outlived the deadline, gives -1. An interrupted peer is
  // therefore expected to exit normally with 128 plus the signal number.
  int exit_code() {
    const int s = finish();
    return s >= 0 && WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  }
  void signal(int sig) { kill(pid_, sig); }
  // Ends the standard input that the test kept open.
  void close_input() {
    close(stdin_);
    stdin_ = -1;
  }
  std::string out() const { return read_file(out_); }
  std::string err() const { return read_file(err_); }

 private:
  std::string tag_, out_, err_;
  pid_t pid_ = 0;
  int status_ = 0;
  int stdin_ = -1;
};

// The simulator's linked loop on the client: publish, refresh, poll, react.
// Outputs start unknown (2). stall_after: hang once the outputs of that many
// reactions are published.
class fake_simulator {
 public:
  // All members are set before the body starts the thread, so run never sees a half-built object.
  fake_simulator(const std::string& block_name, int stall_after = -1)
      : client_(7, block_name.c_str()), stall_after_(stall_after) {
    thread_ = std::thread([this] { run(); });
  }
  // run checks stop_ on each pass and while stalled, so the join returns once run next looks at
  // it.
  ~fake_simulator() {
    stop_ = true;
    thread_.join();
  }
  bool wait_ended() {
    const auto deadline = clock_type::now() + deadline_span;
    while (!ended_ && clock_type::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ended_;
  }

 private:
  // Each pass publishes the current outputs before polling, so the answer to the last reaction is
  // visible before the next input is taken. receive gives -1 when the sharing ends and 1 for new
  // inputs; any other value just repeats the pass. With stall_after 1, the answer to the first
  // vector is published, then the loop hangs before the second receive.
  void run() {
    int y = 2, z = 2, reactions = 0;
    while (!stop_) {
      client_.setreset_output("y", y);
      client_.setreset_output("z", z);
      client_.outputs_refresh();
      while (reactions == stall_after_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const int r = client_.receive();
      if (r == -1) break;
      if (r == 1) {
        const int a = client_.input_is_set("a"), b = client_.input_is_set("b");
        // For a=1 and b=0, this gives y 0 and z 1.
        y = a & b;
        z = a | b;
        ++reactions;
      }
    }
    ended_ = true;
  }

  IOsharemem_client client_;
  int stall_after_;
  std::atomic<bool> stop_{false}, ended_{false};
  std::thread thread_;
};

}  // namespace

TEST(QuilletPeer, DrivesTheSimulatorAndRemovesTheBlockAtTheEnd) {
  const std::string name = unique_block_name();
  peer_run peer({"--block", name, "--inputs", "a,b", "--outputs", "y,z"},
                "00\n01\n1 1\n# a comment\n\n10   # a=1 b=0\n11");
  // The block must exist before the client attaches, so the peer must be ready before the
  // simulator starts.
  ASSERT_TRUE(peer.wait_ready()) << peer.err();
  fake_simulator sim(name);
  EXPECT_EQ(peer.exit_code(), 0) << peer.err();
  // The five answers come from 00, 01, 11, 10 and 11, which shows the peer accepts spaces between
  // values, comments, blank lines and a last line with no newline.
  EXPECT_EQ(peer.out(), "0 0\n0 1\n1 1\n0 1\n1 1\n");
  EXPECT_TRUE(sim.wait_ended());
  // After the peer ends, the simulator sees the sharing end and the block's name is gone.
  EXPECT_FALSE(block_exists(name));
}

TEST(QuilletPeer, TakesNamesFromABlifFileInTheSimulatorsOrder) {
  const std::string name = unique_block_name();
  const std::string blif = temp_path(name.substr(1) + ".blif");
  // The .inputs line continues after a backslash and carries a comment. Inputs are declared as b a
  // and outputs as z y.
  std::ofstream(blif) << "# test\n.model m\n.inputs b \\\n  a # second line\n.outputs z y\n"
                         ".names a b y\n11 1\n.names a b z\n1- 1\n-1 1\n.end\n";
  // Vectors and answers follow the names sorted byte by byte: a b, then y z.
  peer_run peer({"--from", blif, "--block", name}, "01\n11\n");
  ASSERT_TRUE(peer.wait_ready()) << peer.err();
  EXPECT_NE(peer.err().find("2 inputs, 2 outputs"), std::string::npos) << peer.err();
  fake_simulator sim(name);
  EXPECT_EQ(peer.exit_code(), 0) << peer.err();
  // Sorted, the inputs are a b, so 01 means a=0 and b=1, which gives y 0 and z 1.
  EXPECT_EQ(peer.out(), "0 1\n1 1\n");
}

// The first line must be answered within the timeout: 2 s leaves a slow
// sanitizer build room, and is what the stalled second line costs.
TEST(QuilletPeer, AStalledSimulatorEndsTheRunWithAClearError) {
  const std::string name = unique_block_name();
  peer_run peer({"--block", name, "--inputs", "a,b", "--outputs", "y,z", "--timeout", "2"}, "11\n00\n01\n");
  ASSERT_TRUE(peer.wait_ready()) << peer.err();
  fake_simulator sim(name, 1);
  EXPECT_EQ(peer.exit_code(), 1);
  EXPECT_EQ(peer.out(), "1 1\n");
  EXPECT_NE(peer.err().find("quillet-peer: no answer from the simulator to line 2 within 2 s"),
            std::string::npos)
      << peer.err();
  EXPECT_FALSE(block_exists(name));
}

TEST(QuilletPeer, NoSimulatorEndsTheFirstWaitAfterTheConnectTimeout) {
  const std::string name = unique_block_name();
  // No simulator attaches, so the first line waits only for the 0.2 s connect timeout.
  peer_run peer({"--block", name, "--inputs", "a", "--outputs", "y", "--connect-timeout", "0.2"}, "1\n");
  EXPECT_EQ(peer.exit_code(), 1);
  EXPECT_NE(peer.err().find("no answer from the simulator to line 1 within 0.2 s"), std::string::npos)
      << peer.err();
  EXPECT_FALSE(block_exists(name));
}

TEST(QuilletPeer, InterruptEndsTheSharingAndRemovesTheBlock) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const std::string name = unique_block_name();
    peer_run peer({"--block", name, "--inputs", "a", "--outputs", "y"}, "", true);
    ASSERT_TRUE(peer.wait_ready()) << peer.err();
    // The test itself plays the simulator. With no vector sent yet, receive reports nothing new.
    IOsharemem_client client(7, name.c_str());
    EXPECT_EQ(client.receive(), 0);
    peer.signal(sig);
    // The peer ends normally with 128 plus the signal number, for example 130 for SIGINT.
    EXPECT_EQ(peer.exit_code(), 128 + sig);
    EXPECT_NE(peer.err().find("interrupted by signal"), std::string::npos) << peer.err();
    EXPECT_FALSE(block_exists(name));
    // The mapping outlives the name: the simulator learns that the sharing ended.
    EXPECT_EQ(client.receive(), -1);
  }
}

TEST(QuilletPeer, RefusesBadNamesAndVectorsLeavingNoBlock) {
  std::string many;
  // This builds 42 names, n0 to n41, one more than the block holds.
  for (int i = 0; i < 42; ++i) many += (i ? ",n" : "n") + std::to_string(i);
  const std::string long_name(50, 'x');
  struct refusal {
    const char* what;
    std::vector<std::string> args;
    std::string vectors;
    int status;
    std::string message;
  };
  const refusal cases[] = {
      {"42 inputs",
       {"--inputs", many, "--outputs", "y"},
       "",
       2,
       "42 inputs declared; the block holds at most 41"},
      {"42 outputs",
       {"--inputs", "a", "--outputs", many},
       "",
       2,
       "42 outputs declared; the block holds at most 41"},
      {"50-byte name",
       {"--inputs", "a," + long_name, "--outputs", "y"},
       "",
       2,
       "has 50 bytes; a name holds at most 49"},
      {"empty name", {"--inputs", "a,,b", "--outputs", "y"}, "", 2, "an empty name in the inputs"},
      {"no names", {}, "", 2, "give the names with --inputs and --outputs, or with --from"},
      {"unknown option", {"--inputs", "a", "--bogus"}, "", 2, "unknown option --bogus"},
      {"bad timeout",
       {"--inputs", "a", "--timeout", "0"},
       "",
       2,
       "--timeout needs a number of seconds above 0"},
      {"missing blif", {"--from", "/nonexistent/x.blif"}, "", 2, "cannot read /nonexistent/x.blif"},
      {"folder as blif", {"--from", "/tmp"}, "", 2, "--from needs a BLIF file, and /tmp is a folder"},
      {"blif without names",
       {"--from", "/dev/null"},
       "",
       2,
       "/dev/null declares no name on .inputs or .outputs lines"},
      {"input given twice", {"--inputs", "a,b,a", "--outputs", "y"}, "", 2, "inputs name 'a' is given twice"},
      {"output given twice", {"--inputs", "a", "--outputs", "y,y"}, "", 2, "outputs name 'y' is given twice"},
      {"missing vectors", {"--inputs", "a", "/nonexistent/v.txt"}, "", 1, "cannot read /nonexistent/v.txt"},
      {"short vector",
       {"--inputs", "a,b", "--outputs", "y"},
       "\n# c\n1\n",
       1,
       "line 3: 1 values for 2 inputs"},
      {"long vector", {"--inputs", "a,b", "--outputs", "y"}, "101\n", 1, "line 1: 3 values for 2 inputs"},
      {"bad character", {"--inputs", "a,b", "--outputs", "y"}, "1x\n", 1, "line 1: unexpected character 'x'"},
      {"control character",
       {"--inputs", "a,b", "--outputs", "y"},
       "1\x01\n",
       1,
       "line 1: unexpected character '\\x01'"},
      {"byte of a multi-byte character",
       {"--inputs", "a,b", "--outputs", "y"},
       "1\xc3\xa9\n",
       1,
       "line 1: unexpected character '\\xc3'"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = unique_block_name();
    std::vector<std::string> args = c.args;
    // --block goes last, after any vector file path, so every case names a block of its own that
    // must not remain afterwards.
    args.insert(args.end(), {"--block", name});
    peer_run peer(args, c.vectors);
    EXPECT_EQ(peer.exit_code(), c.status) << peer.err();
    EXPECT_NE(peer.err().find(c.message), std::string::npos) << peer.err();
    EXPECT_EQ(peer.out(), "");
    EXPECT_FALSE(block_exists(name));
  }
}

TEST(QuilletPeer, LeavesABlockItDidNotMakeAlone) {
  // A block nobody serves, as a killed peer leaves it.
  test_block stale({"a"}, {"y"});
  // The stale block is refused with exit 1 and left in place. Its input clock word stays 0, so the
  // peer wrote nothing into it.
  peer_run peer({"--block", stale.name, "--inputs", "a", "--outputs", "y"}, "1\n");
  EXPECT_EQ(peer.exit_code(), 1);
  EXPECT_NE(peer.err().find("already exists and no peer serves it: one was killed, or another "
                            "program made it; remove it (rm /dev/shm" +
                            stale.name + ")"),
            std::string::npos)
      << peer.err();
  EXPECT_TRUE(block_exists(stale.name));
  EXPECT_EQ(stale.word(ioshare::input_clock_offset), 0);

  // A block another peer serves.
  const std::string name = unique_block_name();
  // The first peer keeps its input open, so it is still serving when the second tries the same
  // name with other signals.
  peer_run first({"--block", name, "--inputs", "a", "--outputs", "y"}, "", true);
  ASSERT_TRUE(first.wait_ready()) << first.err();
  peer_run second({"--block", name, "--inputs", "b", "--outputs", "z"}, "1\n");
  EXPECT_EQ(second.exit_code(), 1);
  EXPECT_NE(second.err().find("shared block " + name + " is served by another peer"), std::string::npos)
      << second.err();
  EXPECT_TRUE(block_exists(name));
  // Closing the input ends the first peer normally, which shows that the refused second peer did
  // not disturb it.
  first.close_input();
  EXPECT_EQ(first.exit_code(), 0) << first.err();

  // A symlink in the name's place is neither followed nor removed.
  const std::string target = temp_path("link_target");
  std::ofstream(target) << "keep";
  const std::string link_name = unique_block_name();
  // A symlink to an ordinary file stands at the block's path.
  ASSERT_EQ(symlink(target.c_str(), ioshare::block_path(link_name).c_str()), 0);
  peer_run linked({"--block", link_name, "--inputs", "a", "--outputs", "y"}, "1\n");
  EXPECT_EQ(linked.exit_code(), 1);
  EXPECT_NE(linked.err().find("already exists"), std::string::npos) << linked.err();
  // The target keeps its text and the link remains a link. The test removes both itself.
  EXPECT_EQ(read_file(target), "keep");
  struct stat info {};
  EXPECT_EQ(lstat(ioshare::block_path(link_name).c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  unlink(ioshare::block_path(link_name).c_str());
  unlink(target.c_str());
}

TEST(QuilletPeer, ABlockCutUnderThePeerEndsItAndRemovesTheName) {
  const std::string name = unique_block_name();
  peer_run peer({"--block", name, "--inputs", "a", "--outputs", "y"}, "", true);
  ASSERT_TRUE(peer.wait_ready()) << peer.err();
  // Truncating the block's file to 0 bytes leaves the peer's mapping without backing pages.
  ASSERT_EQ(truncate(ioshare::block_path(name).c_str(), 0), 0);
  // At the end of its input the peer ends the sharing in the block: the cut page faults.
  peer.close_input();
  // The fault is reported with exit 1, and the name is still removed.
  EXPECT_EQ(peer.exit_code(), 1);
  EXPECT_NE(
      peer.err().find("quillet-peer: shared block " + name + " was cut while in use; its name is removed"),
      std::string::npos)
      << peer.err();
  EXPECT_FALSE(block_exists(name));
}

TEST(QuilletPeer, HelpDocumentsTheProtocol) {
  peer_run peer({"--help"}, "");
  EXPECT_EQ(peer.exit_code(), 0);
  const std::string help = peer.out();
  // Each of these texts must appear somewhere in the help.
  for (const char* text : {"--inputs a,b,c --outputs y,z [VECTOR-FILE]", "--from circuit.blif",
                           "/Global_IOshare", "At most 41 inputs", "1 to 49 bytes", "moved twice", "Ctrl-C",
                           "--timeout", "--block NAME", "Exit status"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  // A help that cannot be written is a failure, not a success with the text lost.
  const int full = std::system("'" QUILLET_PEER "' --help >/dev/full 2>/dev/null");
  // std::system returns a wait status. Writing to /dev/full fails, so the peer must exit with 1.
  EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1) << full;
}
