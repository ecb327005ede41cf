// Message windows of the simulator: the toolkit's plain message box for short
// texts, and a scrolling window with a save button for long reports.
// Both take the text as a byte string, show it literally (never as a format)
// and block the caller until the user dismisses them. Without a display
// (see ui/display.h) both write the text to standard error instead.
#pragma once
#include <string>
#include <vector>

// Shows text in the toolkit's modal message box; returns when it is closed.
void fl_show_Smessages(const std::string& text);

// Shows a failure of the shared-block link in the toolkit's message box: the
// problem on its first line, the advice (may be empty) on its third. Without
// a display nothing is shown: the link has written both lines to standard
// error already.
void show_link_failure(const char* problem, const char* advice);

// Shows text one line per list entry in a modal "Messages" window whose list
// is 6 * width pixels wide, with "save" (writes the text byte for byte to a
// file picked in the file chooser) and "Quit". Returns on Quit, and also when
// the window is closed through the window manager.
void fl_show_Sbigmessages(const std::string& text, int width);

// The entries the scrolling window lists for text: cut at every newline with
// next_record; an empty line between two newlines is kept, a final newline
// adds no empty last entry, and an empty text gives one empty entry.
std::vector<std::string> bigmessage_lines(const std::string& text);
