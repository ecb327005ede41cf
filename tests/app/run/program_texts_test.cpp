// What each command-line program answers about itself: --help and
// --version on standard output with status 0, the version being the one
// the build gives the project; an answer that cannot be written (a full
// disk) is a failure with a message, not a success with the text lost.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/app/run/temp_dir_test.h"

namespace {

class ProgramTexts : public temp_dir_test {
 protected:
  struct answer {
    int status;
    std::string out, err;
  };
  answer run(const std::string& program, const std::string& option,
             const std::string& out = "out.txt") const {
    const std::string command =
        "cd '" + dir_.string() + "' && '" + program + "' " + option + " >" + out + " 2>err.txt </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(dir_ / "out.txt"), read_file(dir_ / "err.txt")};
  }
};

struct program_case {
  const char* name;
  const char* path;
  const char* cannot_write;  // the message when standard output is full
};

const program_case programs[] = {
    {"quillet-run", QUILLET_RUN_PATH,
     "quillet-run: cannot write the standard output: No space left on device\n"},
    {"quillet-import", QUILLET_IMPORT_PATH,
     "quillet-import: cannot write standard output: No space left on device\n"},
    {"quillet-peer", QUILLET_PEER_PATH,
     "quillet-peer: cannot write the standard output: No space left on device\n"},
};

TEST_F(ProgramTexts, HelpAndVersionOnStandardOutput) {
  for (const program_case& p : programs) {
    SCOPED_TRACE(p.name);
    const answer version = run(p.path, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(p.name) + " " + QUILLET_EXPECTED_VERSION + "\n");
    EXPECT_EQ(version.err, "");
    const answer help = run(p.path, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    for (const char* option : {"--version", "--help"}) {
      SCOPED_TRACE(option);
      const answer full = run(p.path, option, "/dev/full");
      EXPECT_EQ(full.status, 1);
      EXPECT_EQ(full.err, p.cannot_write);
    }
  }
}

}  // namespace
