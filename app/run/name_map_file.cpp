#include "app/run/name_map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <new>
#include <streambuf>
#include <vector>

#include "app/run/checked_circuit.h"
#include "blif/import/few_names.h"
#include "util/bounded_lines.h"

namespace {

// The bytes of an open descriptor as a stream, read in blocks. The map is
// opened once and checked through its descriptor: a name checked and then
// opened could be another file by then.
class descriptor_buffer : public std::streambuf {
 public:
  explicit descriptor_buffer(int fd) : fd_(fd), block_(std::size_t{64} << 10) {}
  descriptor_buffer(const descriptor_buffer&) = delete;
  descriptor_buffer& operator=(const descriptor_buffer&) = delete;
  ~descriptor_buffer() override { ::close(fd_); }

 protected:
  int_type underflow() override {
    ssize_t n = 0;
    do n = ::read(fd_, block_.data(), block_.size());
    while (n < 0 && errno == EINTR);
    // A failed read throws, so that the stream tells it apart from the end.
    if (n < 0) throw std::ios_base::failure("read", std::error_code(errno, std::generic_category()));
    if (n == 0) return traits_type::eof();
    setg(block_.data(), block_.data(), block_.data() + n);
    return traits_type::to_int_type(block_[0]);
  }

 private:
  int fd_;
  std::vector<char> block_;
};

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

name_map_read refuse(std::ostream& warnings, const std::string& located, const std::string& why) {
  warnings << located << ": warning: " << why << "; no buses\n";
  return {name_map_read::refused, ""};
}

// A name as a warning quotes it: a name of a megabyte is not repeated whole.
std::string shortened(const std::string& name) {
  const std::size_t shown = 64;
  return name.size() <= shown ? name : name.substr(0, shown) + "...";
}

}  // namespace

std::string map_path_of(const std::string& circuit_file) {
  const std::size_t slash = circuit_file.rfind('/');
  const std::size_t dot = circuit_file.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? circuit_file.substr(0, dot) : circuit_file) + ".map";
}

name_map_read read_name_map(const std::string& path, std::ostream& warnings) {
  struct stat st {};
  // No map at all (not even a dangling link): buses come from the names.
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
  // Opened without waiting: a FIFO with no writer would hold the run for
  // ever. What it is comes from the descriptor, before any byte is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refuse(warnings, path, std::string("cannot be read: ") + std::strerror(errno));
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string why = std::string("it is ") + kind_of(st.st_mode) + ", not a regular file";
    ::close(fd);
    return refuse(warnings, path, why);
  }
  descriptor_buffer buffer(fd);
  std::istream in(&buffer);
  bounded_lines lines(in);
  name_map_read map{name_map_read::whole, ""};
  try {
    std::string line;
    while (true) {
      const bounded_lines::result got = lines.next(line);
      if (got == bounded_lines::end) break;
      if (got == bounded_lines::read_error)
        return refuse(warnings, path,
                      "read error after line " + std::to_string(lines.number() - 1) + ": " + lines.failure());
      if (got == bounded_lines::too_long)
        return refuse(warnings, path + ":" + std::to_string(lines.number()), lines.failure());
      map.text += line;
      map.text += '\n';
    }
  } catch (const std::bad_alloc&) {
    map.text = std::string();
    run_failure("out of memory while reading " + path);
  }
  return map;
}

std::string unknown_names_warning(const std::string& path, long first_line,
                                  const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::vector<std::string> shown;
  shown.reserve(names.size());
  for (const std::string& name : names) shown.push_back(shortened(name));
  const bool one = names.size() == 1;
  return path + ":" + std::to_string(first_line) + ": warning: " + std::to_string(names.size()) +
         (one ? " name" : " names") + " of its .bus lines " + (one ? "is" : "are") +
         " no signal of the circuit (a map of another version of it?): " + few_names(shown) + "\n";
}
