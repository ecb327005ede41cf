// An output stream that writes its file in blocks and remembers why a write
// failed. The reader flushes its trace after every line, which would cost
// one system call per line (hundreds of thousands on a large circuit); here
// a flush only marks the text as due, and the text reaches the file when the
// block is full, at close, or when the program stops early (the stop
// registry: fatal exits, signals, an uncaught exception), so the file's
// contents are the same.
//
// When the block is full only its whole lines are written (unless a line is
// longer than the block), and a stop by signal writes the buffered text up
// to its last line end: a log cut by a signal, or by a write that fails
// half-way (a file size limit), ends with a whole line. What a
// SIGKILL loses is at most the block, block_size bytes.
//
// A std::filebuf given a buffer with pubsetbuf writes in blocks too, but a
// signal handler could then neither find its unwritten text safely nor keep
// it from being written twice (the library writes and resets its pointers
// with the signals open), and its blocks end anywhere in a line.
#pragma once
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "util/stop_registry.h"

class batched_filebuf : public std::streambuf {
 public:
  // Large enough that reading a big circuit spends nothing on writes.
  static constexpr std::size_t block_size = 64 * 1024;

  explicit batched_filebuf(std::size_t capacity = block_size);
  ~batched_filebuf() override;
  batched_filebuf(const batched_filebuf&) = delete;
  batched_filebuf& operator=(const batched_filebuf&) = delete;

  // Creates or truncates the file; false when it cannot be opened, errno
  // telling why (the stream then discards its text, as a file stream that
  // failed to open).
  bool open(const std::string& path);
  // Writes to an open descriptor, which the buffer then owns.
  void adopt(int fd);
  // Makes the stop registry write the buffered text when the program stops
  // early (until close).
  void write_on_stop();
  // Writes what is buffered and closes the file; false when some write
  // failed (error() tells why).
  bool close();
  // Writes what is buffered.
  void drain();
  // The errno of the first failed write or close, 0 when none failed. After
  // a failure the text is discarded: the file is known to be incomplete.
  int error() const { return error_; }
  bool is_open() const { return pending_.fd >= 0; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override { return 0; }

 private:
  void make_room();
  void write_out(const char* p, std::size_t n);
  // After a failed write: the file cut back to its last whole line.
  void cut_to_whole_line(const char* start, std::size_t written);

  std::vector<char> buffer_;
  stop_buffer pending_;
  bool on_stop_ = false;
  int error_ = 0;
};

class batched_ofstream : public std::ostream {
 public:
  explicit batched_ofstream(std::size_t capacity = batched_filebuf::block_size)
      : std::ostream(&buf_), buf_(capacity) {}
  bool open(const std::string& path) { return buf_.open(path); }
  void adopt(int fd) { buf_.adopt(fd); }
  void write_on_stop() { buf_.write_on_stop(); }
  bool close() { return buf_.close(); }
  int error() const { return buf_.error(); }
  bool is_open() const { return buf_.is_open(); }

 private:
  batched_filebuf buf_;
};
