// The command-line reader: what getopt_long would take but these programs
// refuse (abbreviations, "--", clustered letters, attached values where they
// are not allowed), and the order in which arguments come back.
#include "util/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum { name_code = 256, flag_code };
const option long_options[] = {
    {"name", required_argument, nullptr, name_code},
    {"flag", no_argument, nullptr, flag_code},
    {nullptr, 0, nullptr, 0},
};

// Every item of the line as "kind:code:text:value", up to the end.
std::string items(std::vector<std::string> args, bool value_attached) {
  args.insert(args.begin(), "program");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  command_line line(static_cast<int>(args.size()), argv.data(), "h", long_options, value_attached);
  std::string seen;
  for (command_line::item i = line.next(); i.what != command_line::item::end; i = line.next()) {
    seen += std::to_string(i.what) + ":" + std::to_string(i.code) + ":" + i.text + ":" +
            (i.value != nullptr ? i.value : "-") + " ";
    if (i.what == command_line::item::unknown || i.what == command_line::item::missing_value) break;
  }
  return seen;
}

TEST(CommandLine, TakesFullNamesInOrderAndRefusesTheRest) {
  struct line_case {
    std::vector<std::string> args;
    bool value_attached;
    std::string items;
  };
  const std::vector<line_case> cases = {
      {{"a", "--name", "v", "b", "--flag", "-h", "-"},
       false,
       "1:0:a:- 2:256:--name:v 1:0:b:- 2:257:--flag:- 2:104:-h:- 1:0:-:- "},
      {{"--name=v"}, true, "2:256:--name=v:v "},
      {{"--name=v"}, false, "3:0:--name=v:- "},
      {{"--nam", "v"}, true, "3:0:--nam:- "},
      {{"--fl"}, true, "3:0:--fl:- "},
      {{"--flag=1"}, true, "3:0:--flag=1:- "},
      {{"-hh"}, true, "3:0:-hh:- "},
      {{"-x"}, true, "3:0:-x:- "},
      {{"a", "--", "b"}, true, "1:0:a:- 3:0:--:- "},
      {{"--name"}, true, "4:256:--name:- "},
      {{"--na"}, true, "3:0:--na:- "},
      {{"--name", "--flag"}, true, "2:256:--name:--flag "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(items(c.args, c.value_attached), c.items);
  }
}

}  // namespace
