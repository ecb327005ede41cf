// The stop registry: what each way of stopping early leaves behind. A
// signal writes buffers up to their last line end and nothing else; the
// other stops write them whole and make the registered calls; every stop
// removes the registered files.
#include "util/stop_registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>

#include "util/fatal.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An allocation that fails where nothing catches it (the test framework
// would catch it at the statement's level).
void throw_out_of_memory() { throw std::bad_alloc(); }
void uncaught_out_of_memory() noexcept { throw_out_of_memory(); }

void append_marker(void* path) { std::ofstream(static_cast<const char*>(path), std::ios::app) << "called"; }

class StopRegistry : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillet_stop_tests-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(StopRegistry, EachStopLeavesItsPart) {
  struct stop_case {
    const char* name;
    std::function<void()> stop;
    std::function<bool(int)> ends;
    const char* log;     // what the buffer's file holds afterwards
    const char* called;  // what the registered call wrote
  };
  const std::string text = "1 --> model\n2 --> inputs\n3 --> out";  // the last line unfinished
  const std::vector<stop_case> cases = {
      {"SIGINT", [] { std::raise(SIGINT); }, testing::KilledBySignal(SIGINT), "1 --> model\n2 --> inputs\n",
       ""},
      {"SIGTERM", [] { std::raise(SIGTERM); }, testing::KilledBySignal(SIGTERM),
       "1 --> model\n2 --> inputs\n", ""},
      {"SIGHUP", [] { kill(getpid(), SIGHUP); }, testing::KilledBySignal(SIGHUP),
       "1 --> model\n2 --> inputs\n", ""},
      // The other signals whose default action ends the program.
      {"SIGQUIT", [] { kill(getpid(), SIGQUIT); }, testing::KilledBySignal(SIGQUIT),
       "1 --> model\n2 --> inputs\n", ""},
      {"SIGUSR1", [] { kill(getpid(), SIGUSR1); }, testing::KilledBySignal(SIGUSR1),
       "1 --> model\n2 --> inputs\n", ""},
      {"SIGALRM",
       [] {
         alarm(1);
         pause();
       },
       testing::KilledBySignal(SIGALRM), "1 --> model\n2 --> inputs\n", ""},
      {"a real-time signal", [] { kill(getpid(), SIGRTMIN + 1); }, testing::KilledBySignal(SIGRTMIN + 1),
       "1 --> model\n2 --> inputs\n", ""},
      {"fatal exit", [] { fatal_exit(1); }, testing::ExitedWithCode(1),
       "1 --> model\n2 --> inputs\n3 --> out", "called"},
      {"exit", [] { std::exit(4); }, testing::ExitedWithCode(4), "1 --> model\n2 --> inputs\n3 --> out",
       "called"},
      {"uncaught out of memory", uncaught_out_of_memory, testing::KilledBySignal(SIGABRT),
       "1 --> model\n2 --> inputs\n3 --> out", "called"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path log = dir_ / "t.log", temporary = dir_ / "w.vcd.partial", marker = dir_ / "called";
    std::ofstream(temporary) << "half";
    EXPECT_EXIT(
        {
          stop_registry::install_handlers();
          auto* buffer = new stop_buffer();  // never released: only the stop writes it
          buffer->fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
          buffer->data = strdup(text.c_str());
          buffer->used.store(text.size());
          stop_registry::add_buffer(buffer);
          stop_registry::add_file(temporary.c_str());
          stop_registry::add_call(append_marker, const_cast<char*>(marker.c_str()));
          c.stop();
          std::_Exit(9);
        },
        c.ends, "");
    EXPECT_EQ(read_file(log), c.log);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(read_file(marker), c.called);
    fs::remove(marker);
  }
}

TEST_F(StopRegistry, ForgottenEntriesAreLeftAlone) {
  const fs::path kept = dir_ / "kept";
  std::ofstream(kept) << "done";
  EXPECT_EXIT(
      {
        stop_registry::add_file(kept.c_str());
        stop_registry::remove_file(kept.c_str());
        fatal_exit(1);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file(kept), "done");
}

}  // namespace
