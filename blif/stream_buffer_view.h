// How many characters an input stream's buffer already holds, so that the
// scanner can take them in one copy. Reading them cannot fail: the scanner
// sees the same characters, and meets a read error at the same character,
// as when it reads one character at a time.
#pragma once
#include <ios>
#include <streambuf>

// The characters between the buffer's get pointer and its end; 0 for null.
// std::streambuf::in_avail() would not do: on an empty buffer it asks
// showmanyc(), which for a file counts characters still on disk, whose
// reading can fail. The two pointers are protected members, so they are read
// through a derived class.
std::streamsize buffered_characters(std::streambuf* buffer);
