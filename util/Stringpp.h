// Byte-string helpers: conversion for the toolkit, decimal reading,
// head/tail cuts, splitting at a separator and file-name extensions.
// Everything works on bytes; no locale is involved.
#pragma once
#include <string>

// A fresh NUL-terminated copy of s (embedded NULs kept); release with delete[].
char* Stoa(const std::string& s);

// Plain decimal reading without validation: every byte counts (c - '0'),
// a leading '-' negates, arithmetic wraps in 32 bits.
int Stol(std::string s);

// The bytes of s from index pos on (empty when pos >= length).
std::string my_after(const std::string& s, int pos);

// The first min(n, length) bytes of s (empty when n <= 0).
std::string my_before(std::string s, int n);

// Splits s at its first sep: returns what precedes it and stores what
// follows in rest. s and rest may be the same object.
std::string next_record(const std::string& s, char sep, std::string& rest);

// Drops the last extension of a file name (the dot must follow the last '/').
std::string supress_filename_extension(const std::string& name);
