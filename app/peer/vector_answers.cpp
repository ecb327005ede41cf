#include "app/peer/vector_answers.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/peer/peer_block.h"
#include "ioshare/IOshare_block.h"
#include "util/bounded_lines.h"
#include "util/fatal.h"
#include "util/shown_byte.h"
#include "util/value_text.h"
#include "util/vector_line.h"

namespace {

// A file descriptor as a stream, read with poll so that an interrupt is
// noticed within 100 ms even while the peer waits for standard input. An
// interrupt ends the input (the caller looks at interrupt_noted()); a
// failed read throws as a file's does, with the system's reason.
class polled_input : public std::streambuf {
 public:
  explicit polled_input(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    while (true) {
      if (interrupt_noted()) return traits_type::eof();
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, 100);
      if (ready < 0 && errno != EINTR) failed();
      if (ready <= 0) continue;
      const ssize_t got = read(fd_, buffer_, sizeof buffer_);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        failed();
      }
      if (got == 0) return traits_type::eof();
      setg(buffer_, buffer_, buffer_ + got);
      return traits_type::to_int_type(buffer_[0]);
    }
  }

 private:
  [[noreturn]] static void failed() {
    throw std::ios_base::failure("read", std::error_code(errno, std::generic_category()));
  }

  int fd_;
  char buffer_[4096];
};

// The values of one vector line; false when the line holds no vector.
bool parse_vector(const std::string& line, std::size_t width, long line_number,
                  std::vector<unsigned char>& values) {
  values.clear();
  const vector_line checked = check_vector_line(line, static_cast<int>(width), values);
  if (checked.found == vector_line::bad_byte)
    fail("line " + std::to_string(line_number) + ": unexpected character " +
         shown_byte(checked.byte, byte_notation::quoted_escape) + "; a vector holds one 0 or 1 per input" +
         (width == 0 ? " (\"-\" with no inputs)" : ""));
  if (checked.found == vector_line::wrong_count)
    fail("line " + std::to_string(line_number) + ": " + std::to_string(checked.values) + " values for " +
         std::to_string(width) + " inputs");
  return checked.found == vector_line::vector;
}

// Waits until the output clock has moved twice since `before`; false on timeout.
bool wait_for_answer(std::int32_t before, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    if (interrupt_noted()) interrupted();
    const std::int64_t now = ioshare::output_clock(block_view()).load(std::memory_order_seq_cst);
    if (now - before >= 2) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Publishes one vector and waits for the simulator's answer to it.
void react(const std::vector<unsigned char>& values, std::int32_t& published, long line_number,
           const peer_options& o) {
  unsigned char* view = block_view();
  for (std::size_t i = 0; i < values.size(); ++i)
    ioshare::input_value(view, static_cast<int>(i)).store(values[i], std::memory_order_relaxed);
  ioshare::input_clock(view).store(++published, std::memory_order_seq_cst);
  // Read after the clock store: every later move of the output clock comes
  // from an iteration whose poll sees this publication.
  const std::int32_t before = ioshare::output_clock(view).load(std::memory_order_seq_cst);
  const double limit = published == 1 ? o.connect_timeout : o.timeout;
  if (!wait_for_answer(before, limit)) {
    std::ostringstream seconds;
    seconds << limit;
    fail("no answer from the simulator to line " + std::to_string(line_number) + " within " + seconds.str() +
         " s (output clock at " + std::to_string(ioshare::output_clock(view).load()) + ", waiting for " +
         std::to_string(static_cast<std::int64_t>(before) + 2) + ")");
  }
}

// One line on standard output: the output values in the declared order,
// unknown as 2 (the block's own digit).
void print_outputs(std::size_t count) {
  std::string answer;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) answer += ' ';
    answer += value_character(
        ioshare::output_value(block_view(), static_cast<int>(i)).load(std::memory_order_relaxed),
        unknown_notation::two);
  }
  answer += '\n';
  if (std::fputs(answer.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
    fail(std::string("cannot write to standard output: ") + std::strerror(errno));
}

bool reads_standard_input(const peer_options& o) { return o.vector_file.empty() || o.vector_file == "-"; }

}  // namespace

int open_vectors(const peer_options& o) {
  if (reads_standard_input(o)) return STDIN_FILENO;
  const int fd = open(o.vector_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::cerr << "quillet-peer: cannot read " << o.vector_file << ": " << std::strerror(errno) << '\n';
    fatal_exit(1);
  }
  return fd;
}

void answer_vectors(int fd, const peer_options& o) {
  polled_input input(fd);
  std::istream in(&input);
  bounded_lines reader(in, false);
  const std::string source = reads_standard_input(o) ? "standard input" : o.vector_file;
  std::string line;
  std::vector<unsigned char> values;
  std::int32_t published = 0;
  while (true) {
    bounded_lines::result got = bounded_lines::end;
    try {
      got = reader.next(line);
    } catch (const std::bad_alloc&) {
      line = std::string();
      fail("out of memory while reading " + source);
    }
    if (interrupt_noted()) interrupted();
    if (got == bounded_lines::read_error) fail("cannot read the vectors: " + reader.failure());
    if (got == bounded_lines::too_long) fail(located_line_failure(source, reader));
    if (got == bounded_lines::end) return;
    const long line_number = static_cast<long>(reader.number());
    if (!parse_vector(line, o.inputs.size(), line_number, values)) continue;
    react(values, published, line_number, o);
    print_outputs(o.outputs.size());
  }
}
