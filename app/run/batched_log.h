// An output stream for the reader's trace log that writes its file in large
// blocks. The reader flushes the trace after every line, which costs one
// system call per line (hundreds of thousands on a large circuit); here a
// flush only marks the text as due, and the text reaches the file when the
// block is full, at close, or when the program ends (fatal exits included),
// so the file's contents are the same.
#pragma once
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

class batched_filebuf : public std::streambuf {
 public:
  batched_filebuf();
  ~batched_filebuf() override;
  batched_filebuf(const batched_filebuf&) = delete;
  batched_filebuf& operator=(const batched_filebuf&) = delete;

  // Creates or truncates the file; false when it cannot be opened (the
  // stream then discards its text, as a file stream that failed to open).
  bool open(const std::string& path);
  // Writes what is buffered and closes the file.
  void close();
  // Writes what is buffered.
  void drain();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override { return 0; }

 private:
  int fd_ = -1;
  std::vector<char> buffer_;
};

class batched_ofstream : public std::ostream {
 public:
  batched_ofstream() : std::ostream(&buf_) {}
  bool open(const std::string& path) { return buf_.open(path); }
  void close() { buf_.close(); }

 private:
  batched_filebuf buf_;
};
