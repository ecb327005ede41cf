// The client's failure in the window program's box (ui's show_link_failure,
// installed as main does): a timeout reads the text of the modal box, writes
// it to the error stream and closes the box.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ioshare/IOshare.h"
#include "tests/ioshare/test_block.h"
#include "ui/message_windows.h"

namespace {

void read_and_close_box(void*) {
  Fl_Window* box = Fl::modal();
  if (box == nullptr) {
    Fl::repeat_timeout(0.02, read_and_close_box);
    return;
  }
  for (int i = 0; i < box->children(); ++i) {
    const char* label = box->child(i)->label();
    if (label != nullptr) std::fprintf(stderr, "label[%s]\n", label);
  }
  box->hide();
}

}  // namespace

TEST(IOshareMessageBoxDeathTest, MissingBlockShowsThreeLinesAndExits) {
  const std::string missing = unique_block_name();
  EXPECT_EXIT(
      {
        set_ioshare_failure_handler(show_link_failure);
        Fl::add_timeout(0.05, read_and_close_box);
        IOsharemem_client client(7, missing.c_str());
      },
      ::testing::ExitedWithCode(1),
      "label\\[message Windows: Could not map view of file 2\n\n"
      " Probablement serveur de mémoire partagée non lancé \\?\\]");
}
