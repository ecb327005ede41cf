// quillet-peer: the other side of the shared I/O block. It creates the block,
// declares input and output names, and for every vector it reads publishes the
// inputs, waits for the simulator's answer and prints the outputs, one line per
// reaction. It ends the sharing and removes the block when its input ends, on
// an error and on an interrupt.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <streambuf>
#include <system_error>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ioshare/IOshare_block.h"
#include "ioshare/IOshare_claim.h"
#include "util/blif_name_lists.h"
#include "util/bounded_lines.h"
#include "util/command_line.h"
#include "util/program_text.h"
#include "util/stop_registry.h"
#include "util/vector_line.h"

namespace {

const char* const help_text =
    "usage: quillet-peer [OPTIONS] --inputs a,b,c --outputs y,z [VECTOR-FILE]\n"
    "       quillet-peer [OPTIONS] --from circuit.blif [VECTOR-FILE]\n"
    "       quillet-peer --help | --version\n"
    "\n"
    "Drives a simulator started with 'quillet circuit -automemlink N' through the\n"
    "shared block /Global_IOshare (4521 bytes, readable and writable by its owner\n"
    "only). Start quillet-peer first: it creates the block and writes \"ready\" on\n"
    "standard error; then start the simulator.\n"
    "\n"
    "Names: --inputs and --outputs take comma-separated lists; --from takes them\n"
    "from the .inputs and .outputs lines of a BLIF file, sorted by name byte by\n"
    "byte, as the simulator orders them (the vector files of quillet-run fit).\n"
    "At most 41 inputs and 41 outputs; a name holds 1 to 49 bytes.\n"
    "\n"
    "Vectors: one line per reaction, read from VECTOR-FILE or standard input, with\n"
    "one value 0 or 1 per input in the declared order (\"101\" or \"1 0 1\").\n"
    "Blanks are ignored, '#' starts a comment, empty lines are skipped; with no\n"
    "inputs, a line holding \"-\" requests a reaction. For every vector the peer\n"
    "writes the inputs, advances the input clock, waits until the output clock has\n"
    "moved twice (the simulator publishes at the top of each iteration, so the\n"
    "second move carries the outputs of that reaction) and prints one line on\n"
    "standard output: the output values in the declared order, separated by\n"
    "blanks (0, 1, or 2 for unknown).\n"
    "\n"
    "At the end of its input, on an error, and on Ctrl-C (SIGINT, SIGTERM, SIGHUP)\n"
    "the peer sets the input clock to -1 (the simulator goes back to its own\n"
    "input panel) and removes the block.\n"
    "\n"
    "While it runs, the peer holds an advisory lock on bytes 8 to 11 of the\n"
    "block, and the simulator one on bytes 4 to 7: a second peer is told that\n"
    "the block is served, and a second simulator is refused.\n"
    "\n"
    "Options:\n"
    "  --timeout SECONDS          longest wait for an answer (default 10)\n"
    "  --connect-timeout SECONDS  longest wait for the first answer, while the\n"
    "                             simulator starts (default 60)\n"
    "  --block NAME               use the shared-memory object NAME (one leading\n"
    "                             '/', no other) instead of /Global_IOshare; the\n"
    "                             simulator itself always uses /Global_IOshare\n"
    "  --help                     this text\n"
    "  --version                  the program's name and version\n"
    "\n"
    "Exit status: 0 when every vector was answered; 1 on an error (bad vector\n"
    "line, unreadable file, block already present or cut, no answer in time);\n"
    "2 on a bad command line or bad names; 128+N on signal N. Every error is\n"
    "reported on standard error, and no block is left behind.\n";

volatile sig_atomic_t g_signal = 0;

void on_signal(int sig) { g_signal = sig; }

[[noreturn]] void usage_error(const std::string& message) {
  std::cerr << "quillet-peer: " << message << "\n(see quillet-peer --help)\n";
  std::exit(2);
}

std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> names;
  if (list.empty()) return names;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

// The names of the .inputs and .outputs lines of a BLIF file, each once, in
// ascending byte order: the simulator's own order of its inputs and outputs,
// as its panels and quillet-run list them. A folder, a file that cannot be
// read and a file that declares no name at all are refused: a block without
// names would drive nothing.
void read_blif_names(const std::string& path, std::vector<std::string>& inputs,
                     std::vector<std::string>& outputs) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    usage_error("--from needs a BLIF file, and " + path + " is a folder");
  std::ifstream in(path);
  if (!in) usage_error("cannot read " + path + ": " + std::strerror(errno));
  blif_name_lists names;
  if (const std::string failed = read_blif_name_lists(in, path, names); !failed.empty()) {
    std::cerr << "quillet-peer: " << failed << '\n';
    std::exit(1);
  }
  if (names.inputs.empty() && names.outputs.empty())
    usage_error(path + " declares no name on .inputs or .outputs lines: is it a BLIF circuit?");
  inputs.assign(names.inputs.begin(), names.inputs.end());
  outputs.assign(names.outputs.begin(), names.outputs.end());
}

void check_names(const std::vector<std::string>& names, const char* what) {
  if (names.size() > static_cast<std::size_t>(ioshare::name_slots))
    usage_error(std::to_string(names.size()) + " " + what + " declared; the block holds at most " +
                std::to_string(ioshare::name_slots));
  std::set<std::string> seen;
  for (const std::string& n : names) {
    if (n.empty()) usage_error(std::string("an empty name in the ") + what);
    if (n.size() > ioshare::max_name_length)
      usage_error(std::string(what) + " name '" + n + "' has " + std::to_string(n.size()) +
                  " bytes; a name holds at most " + std::to_string(ioshare::max_name_length));
    // The simulator answers a name from its last slot only: a second slot
    // would shift every later value of the vector lines.
    if (!seen.insert(n).second) usage_error(std::string(what) + " name '" + n + "' is given twice");
  }
}

// A byte as the error stream can show it: printable ASCII as itself, any
// other byte (control, or part of a multi-byte character) as \xHH.
std::string shown_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte == '\\') return "\\\\";
  if (byte >= 0x20 && byte < 0x7f) return std::string(1, c);
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  return text;
}

double parse_seconds(const std::string& text, const char* option) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > 86400)
    usage_error(std::string(option) + " needs a number of seconds above 0, got '" + text + "'");
  return value;
}

// A file descriptor as a stream, read with poll so that a signal is
// noticed within 100 ms even while the peer waits for standard input. A
// signal ends the input (the caller looks at g_signal); a failed read throws
// as a file's does, with the system's reason.
class polled_input : public std::streambuf {
 public:
  explicit polled_input(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override {
    while (true) {
      if (g_signal != 0) return traits_type::eof();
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

// The block this peer created; removed on every way out. The descriptor
// stays open while the peer runs: it holds the peer's claim.
struct shared_block {
  std::string name;
  // Made before the block is mapped, for the fault handler, which may not allocate.
  std::string path;
  std::string cut_message;
  unsigned char* view = nullptr;
  int fd = -1;
  bool created = false;

  void end_sharing_and_remove() {
    if (view != nullptr) {
      ioshare::input_clock(view).store(-1, std::memory_order_seq_cst);
      munmap(view, ioshare::block_size);
      view = nullptr;
    }
    if (created) {
      shm_unlink(name.c_str());
      created = false;
    }
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }
};

shared_block g_block;

// A fault on the mapped block: someone cut the object shorter than its
// layout. The peer can no longer end the sharing in it; it says so, removes
// the name and ends, with calls that are safe in a signal handler.
void on_bus_error(int) {
  const std::string& m = g_block.cut_message;
  if (write(STDERR_FILENO, m.data(), m.size()) < 0) {
    // Nothing more can be said.
  }
  if (g_block.created) unlink(g_block.path.c_str());
  _exit(1);
}

[[noreturn]] void fail(const std::string& message) {
  g_block.end_sharing_and_remove();
  std::cerr << "quillet-peer: " << message << '\n';
  std::exit(1);
}

[[noreturn]] void interrupted() {
  const int sig = g_signal;
  g_block.end_sharing_and_remove();
  std::cerr << "quillet-peer: interrupted by signal " << sig << "; shared block removed\n";
  std::exit(128 + sig);
}

// Says why a block of that name is already there: another peer serves it
// (it holds the peer's claim), or nobody does.
[[noreturn]] void refuse_existing_block() {
  const std::string path = ioshare::block_path(g_block.name);
  // Opened without following a link and without waiting on a FIFO; only to
  // look at the claim, which needs no write access.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const bool served = fd >= 0 && ioshare::claim_held(fd, ioshare::claimant::peer);
  if (fd >= 0) close(fd);
  if (served) fail("shared block " + g_block.name + " is served by another peer; wait until it ends");
  fail("shared block " + g_block.name +
       " already exists and no peer serves it: one was killed, or another program made it; "
       "remove it (rm " +
       path + ") and start again");
}

void create_block(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  // O_EXCL with the owner's permissions only: the block is this peer's own,
  // never one that someone else prepared, and shm_open follows no link.
  const int fd = shm_open(g_block.name.c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST) refuse_existing_block();
    fail("cannot create shared block " + g_block.name + ": " + std::strerror(error));
  }
  g_block.created = true;
  g_block.fd = fd;
  if (!ioshare::take_claim(fd, ioshare::claimant::peer))
    fail("cannot claim shared block " + g_block.name + ": " + std::strerror(errno));
  if (ftruncate(fd, static_cast<off_t>(ioshare::block_size)) != 0)
    fail("cannot size shared block " + g_block.name + ": " + std::strerror(errno));
  g_block.path = ioshare::block_path(g_block.name);
  g_block.cut_message =
      "quillet-peer: shared block " + g_block.name + " was cut while in use; its name is removed\n";
  struct sigaction action {};
  action.sa_handler = on_bus_error;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
  void* view = mmap(nullptr, ioshare::block_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) fail("cannot map shared block " + g_block.name + ": " + std::strerror(errno));
  unsigned char* b = static_cast<unsigned char*>(view);
  std::memset(b, 0, ioshare::block_size);
  ioshare::word_at(b, ioshare::nb_inputs_offset).store(static_cast<int>(inputs.size()));
  ioshare::word_at(b, ioshare::nb_outputs_offset).store(static_cast<int>(outputs.size()));
  for (std::size_t i = 0; i < inputs.size(); ++i)
    std::memcpy(ioshare::input_name(b, static_cast<int>(i)), inputs[i].data(), inputs[i].size());
  for (std::size_t i = 0; i < outputs.size(); ++i)
    std::memcpy(ioshare::output_name(b, static_cast<int>(i)), outputs[i].data(), outputs[i].size());
  ioshare::output_clock(b).store(0, std::memory_order_seq_cst);
  ioshare::input_clock(b).store(0, std::memory_order_seq_cst);
  g_block.view = b;
}

// The values of one vector line; false when the line holds no vector.
bool parse_vector(const std::string& line, std::size_t width, long line_number,
                  std::vector<unsigned char>& values) {
  values.clear();
  const vector_line checked = check_vector_line(line, static_cast<int>(width), values);
  if (checked.found == vector_line::bad_byte)
    fail("line " + std::to_string(line_number) + ": unexpected character '" + shown_byte(checked.byte) +
         "'; a vector holds one 0 or 1 per input" + (width == 0 ? " (\"-\" with no inputs)" : ""));
  if (checked.found == vector_line::wrong_count)
    fail("line " + std::to_string(line_number) + ": " + std::to_string(checked.values) + " values for " +
         std::to_string(width) + " inputs");
  return checked.found == vector_line::vector;
}

// Waits until the output clock has moved twice since `before`; false on timeout.
bool wait_for_answer(std::int32_t before, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    if (g_signal != 0) interrupted();
    const std::int64_t now = ioshare::output_clock(g_block.view).load(std::memory_order_seq_cst);
    if (now - before >= 2) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A shared-memory object name as POSIX wants it: one leading '/', no other.
std::string checked_block_name(const std::string& name) {
  if (name.size() < 2 || name[0] != '/' || name.find('/', 1) != std::string::npos || name.size() > 200)
    usage_error("--block needs a name of one leading '/' and no other, got '" + name + "'");
  return name;
}

// What the command line asks for.
struct peer_options {
  std::vector<std::string> inputs, outputs;
  bool have_inputs = false, have_outputs = false;
  std::string from;  // empty: the names come from --inputs and --outputs
  std::string vector_file;
  bool have_vector_file = false;
  double timeout = 10, connect_timeout = 60;
};

// Reads the options by their full names, each value in the argument after it;
// sets the block's name. --help and --version print their text and end here.
peer_options parse_options(int argc, char** argv) {
  peer_options o;
  enum code {
    inputs_code = 256,
    outputs_code,
    from_code,
    timeout_code,
    connect_timeout_code,
    block_code,
    help_code,
    version_code
  };
  static const option long_options[] = {
      {"help", no_argument, nullptr, help_code},
      {"version", no_argument, nullptr, version_code},
      {"inputs", required_argument, nullptr, inputs_code},
      {"outputs", required_argument, nullptr, outputs_code},
      {"from", required_argument, nullptr, from_code},
      {"timeout", required_argument, nullptr, timeout_code},
      {"connect-timeout", required_argument, nullptr, connect_timeout_code},
      {"block", required_argument, nullptr, block_code},
      {nullptr, 0, nullptr, 0},
  };
  command_line arguments(argc, argv, "h", long_options, false);
  for (command_line::item item = arguments.next(); item.what != command_line::item::end;
       item = arguments.next()) {
    const std::string arg = item.text;
    if (item.what == command_line::item::operand) {
      if (o.have_vector_file)
        usage_error("only one vector file, got '" + o.vector_file + "' and '" + arg + "'");
      o.vector_file = arg;
      o.have_vector_file = true;
      continue;
    }
    if (item.what == command_line::item::unknown) usage_error("unknown option " + arg);
    if (item.what == command_line::item::missing_value) usage_error(arg + " needs a value");
    const std::string value = item.value != nullptr ? item.value : "";
    switch (item.code) {
      case 'h':
      case help_code:
        std::exit(answer_requested_text(std::cout, help_text, "quillet-peer: cannot write the standard output"));
      case version_code:
        std::exit(answer_requested_text(std::cout, std::string("quillet-peer ") + quillet_version + "\n",
                                            "quillet-peer: cannot write the standard output"));
      case inputs_code:
        o.inputs = split_names(value);
        o.have_inputs = true;
        break;
      case outputs_code:
        o.outputs = split_names(value);
        o.have_outputs = true;
        break;
      case from_code:
        o.from = value;
        break;
      case timeout_code:
        o.timeout = parse_seconds(value, "--timeout");
        break;
      case connect_timeout_code:
        o.connect_timeout = parse_seconds(value, "--connect-timeout");
        break;
      default:
        g_block.name = checked_block_name(value);
        break;
    }
  }
  return o;
}

// The names come from --inputs and --outputs or from a BLIF file (--from),
// never both; either way they must fit the block.
void settle_names(peer_options& o) {
  if (!o.from.empty() && (o.have_inputs || o.have_outputs))
    usage_error("--from cannot be combined with --inputs or --outputs");
  if (o.from.empty() && !o.have_inputs && !o.have_outputs)
    usage_error("give the names with --inputs and --outputs, or with --from");
  if (!o.from.empty()) read_blif_names(o.from, o.inputs, o.outputs);
  check_names(o.inputs, "inputs");
  check_names(o.outputs, "outputs");
}

// The descriptor of the vectors: the named file, or standard input for none
// or "-". Opened before the block exists, so a bad name leaves nothing behind.
int open_vectors(const peer_options& o) {
  if (!o.have_vector_file || o.vector_file == "-") return STDIN_FILENO;
  const int fd = open(o.vector_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::cerr << "quillet-peer: cannot read " << o.vector_file << ": " << std::strerror(errno) << '\n';
    std::exit(1);
  }
  return fd;
}

// An interrupt is only noted here; the waits look at it and end the sharing
// themselves. A closed output pipe, and a file size limit, show up as a
// failed write.
void catch_interrupts() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  stop_registry::ignore_file_size_signal();
}

// Publishes one vector and waits for the simulator's answer to it.
void react(const std::vector<unsigned char>& values, std::int32_t& published, long line_number,
           const peer_options& o) {
  for (std::size_t i = 0; i < values.size(); ++i)
    ioshare::input_value(g_block.view, static_cast<int>(i)).store(values[i], std::memory_order_relaxed);
  ioshare::input_clock(g_block.view).store(++published, std::memory_order_seq_cst);
  // Read after the clock store: every later move of the output clock comes
  // from an iteration whose poll sees this publication.
  const std::int32_t before = ioshare::output_clock(g_block.view).load(std::memory_order_seq_cst);
  const double limit = published == 1 ? o.connect_timeout : o.timeout;
  if (!wait_for_answer(before, limit)) {
    std::ostringstream seconds;
    seconds << limit;
    fail("no answer from the simulator to line " + std::to_string(line_number) + " within " + seconds.str() +
         " s (output clock at " + std::to_string(ioshare::output_clock(g_block.view).load()) +
         ", waiting for " + std::to_string(static_cast<std::int64_t>(before) + 2) + ")");
  }
}

// One line on standard output: the output values in the declared order.
void print_outputs(std::size_t count) {
  std::string answer;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) answer += ' ';
    answer += std::to_string(
        ioshare::output_value(g_block.view, static_cast<int>(i)).load(std::memory_order_relaxed));
  }
  answer += '\n';
  if (std::fputs(answer.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
    fail(std::string("cannot write to standard output: ") + std::strerror(errno));
}

// Answers every vector line of fd in turn, until the end of the input.
void answer_vectors(int fd, const peer_options& o) {
  polled_input input(fd);
  std::istream in(&input);
  bounded_lines reader(in, false);
  const std::string source = o.have_vector_file && o.vector_file != "-" ? o.vector_file : "standard input";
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
    if (g_signal != 0) interrupted();
    if (got == bounded_lines::read_error) fail("cannot read the vectors: " + reader.failure());
    if (got == bounded_lines::too_long) fail(located_line_failure(source, reader));
    if (got == bounded_lines::end) return;
    const long line_number = static_cast<long>(reader.number());
    if (!parse_vector(line, o.inputs.size(), line_number, values)) continue;
    react(values, published, line_number, o);
    print_outputs(o.outputs.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_block.name = ioshare::block_name;
  peer_options options = parse_options(argc, argv);
  settle_names(options);
  const int fd = open_vectors(options);
  catch_interrupts();

  create_block(options.inputs, options.outputs);
  // One write: whoever waits for "ready" reads the whole line.
  std::cerr << "quillet-peer: shared block " + g_block.name + " ready, " +
                   std::to_string(options.inputs.size()) + " inputs, " +
                   std::to_string(options.outputs.size()) + " outputs\n";
  std::cerr.flush();

  answer_vectors(fd, options);
  g_block.end_sharing_and_remove();
  return 0;
}
