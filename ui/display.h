// Whether the toolkit can reach a display. Without one (a terminal over SSH,
// a container) the toolkit would end the program with its own one-line
// complaint on the first window; the program asks here first, so that every
// text meant for a window can go to standard error instead.
#pragma once

// Opens the display for the toolkit on the first call and remembers the
// answer; true when windows can be shown.
bool display_available();

// The message that ends the program when a circuit has loaded but no window
// can be opened.
extern const char* const no_display_text;
