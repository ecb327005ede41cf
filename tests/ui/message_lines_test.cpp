// How the scrolling message window cuts a text into list entries.
#include "ui/message_windows.h"

#include <gtest/gtest.h>

namespace {

TEST(BigmessageLines, OneEntryPerLine) {
  using L = std::vector<std::string>;
  const std::pair<std::string, L> cases[] = {
      {"a\n\nb\n", {"a", "", "b"}},
      {"abc", {"abc"}},
      {"", {""}},
      {"\n", {""}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"\n\na", {"", "", "a"}},
      {"a\n\n", {"a", ""}},
      {"x\r\ny\r\n", {"x\r", "y\r"}},
      {"100%s\n", {"100%s"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(bigmessage_lines(text), lines) << text;
}

}  // namespace
