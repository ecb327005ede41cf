#include "app/import/yosys_front.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "util/stop_registry.h"

extern char** environ;

namespace {

bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

bool is_identifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9') || s[0] == '$') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
      return false;
  return true;
}

// A value yosys's command reader takes as one word: no blank, no quote, no
// ";" (the end of a command), no "#" (a comment), no backslash.
bool is_plain_value(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c <= ' ' || c == 127 || c == '"' || c == ';' || c == '#' || c == '\\') return false;
  return true;
}

// Paths that go into our script are our own and made of these characters
// only, so that quoting never comes into it.
bool is_plain_path(const std::string& s) {
  if (s.empty() || s[0] != '/') return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
          c == '-' || c == '.'))
      return false;
  return true;
}

// A private folder for yosys's files; it and the files named through it
// are removed when it goes, and by the stop registry if the program stops
// first.
class scratch_folder {
 public:
  scratch_folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && is_plain_path(tmp) ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string name = base + "/quillet-import-XXXXXX";
    if (mkdtemp(name.data()) == nullptr)
      throw yosys_error("cannot make a temporary folder in " + base + ": " + std::strerror(errno));
    path_ = name;
    stop_registry::add_file(path_.c_str());
  }
  ~scratch_folder() {
    for (const std::string& f : files_) {
      ::unlink(f.c_str());
      stop_registry::remove_file(f.c_str());
    }
    ::rmdir(path_.c_str());
    stop_registry::remove_file(path_.c_str());
  }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  std::string file(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    stop_registry::add_file(files_.back().c_str());
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs yosys with argv (argv[0] "yosys"), its standard output sent to our
// standard error: ours may be the circuit.
void run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, "yosys", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed == ENOENT)
    throw yosys_error("yosys is not installed or not on the PATH: it is what reads Verilog (Debian package yosys)");
  if (failed != 0) throw yosys_error(std::string("cannot run yosys: ") + std::strerror(failed));
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) throw yosys_error(std::string("cannot wait for yosys: ") + std::strerror(errno));
  if (WIFSIGNALED(status))
    throw yosys_error("yosys ended by signal " + std::to_string(WTERMSIG(status)) + ": no circuit");
  if (WEXITSTATUS(status) != 0)
    throw yosys_error("yosys failed (status " + std::to_string(WEXITSTATUS(status)) +
                      "), its messages are above: no circuit");
}

}  // namespace

bool is_verilog_file(const std::string& path) { return ends_with(path, ".v") || ends_with(path, ".sv"); }

std::string check_yosys_request(const yosys_request& request) {
  if (!request.top.empty() && !is_identifier(request.top))
    return "--top " + request.top + ": a Verilog module name is expected";
  for (const std::string& d : request.defines) {
    const auto eq = d.find('=');
    const std::string name = d.substr(0, eq);
    if (!is_identifier(name)) return "--define " + d + ": a macro name is expected before any '='";
    if (eq != std::string::npos && !is_plain_value(d.substr(eq + 1)))
      return "--define " + d + ": the value may hold no blank, quote, ';', '#' or backslash";
  }
  for (const auto& [name, value] : request.params) {
    if (!is_identifier(name)) return "--param " + name + "=" + value + ": a parameter name is expected";
    if (!is_plain_value(value))
      return "--param " + name + "=" + value + ": the value may hold no blank, quote, ';', '#' or backslash";
  }
  if (!request.script.empty() && !request.params.empty())
    return "--param sets parameters in our yosys script: with --yosys-script, set them in yours";
  return "";
}

std::string yosys_script(const yosys_request& request, const std::string& netlist, const std::string& async_list) {
  std::string s = "hierarchy -check " + (request.top.empty() ? std::string("-auto-top") : "-top " + request.top);
  for (const auto& [name, value] : request.params) s += " -chparam " + name + " " + value;
  // Flat first, so that the registers are named by their place in the
  // design; asynchronous controls listed, then made synchronous (latches
  // are left for the importer to refuse by name).
  const std::string async_cells = "t:$adff* t:$aldff* t:$dffsr*";
  s += "; proc; flatten";
  s += "; tee -q -o " + async_list + " select -list " + async_cells + " %u %u %x:+[Q] w:* %i";
  s += "; async2sync " + async_cells;
  // Registers as .latch lines with their initial values, LUTs, and no name
  // or buffer that only repeats another.
  s += "; synth; dffunmap; abc -lut 4; opt_clean -purge; write_blif " + netlist;
  return s;
}

yosys_netlist run_yosys(const yosys_request& request) {
  scratch_folder folder;
  const std::string netlist = folder.file("netlist.blif");
  const std::string async_list = folder.file("asynchronous.txt");
  if (!is_plain_path(netlist)) throw yosys_error("the temporary folder's name is not plain: " + netlist);
  std::vector<std::string> args = {"yosys", "-q"};
  for (const std::string& d : request.defines) {
    args.push_back("-D");
    args.push_back(d);
  }
  if (request.script.empty()) {
    args.push_back("-p");
    args.push_back(yosys_script(request, netlist, async_list));
  } else {
    args.push_back("-s");
    args.push_back(request.script);
    args.push_back("-p");
    args.push_back("write_blif " + netlist);
  }
  // After "--" every file is a file, whatever its first character.
  args.push_back("--");
  args.insert(args.end(), request.files.begin(), request.files.end());
  run(args);

  yosys_netlist result;
  result.blif = read_whole(netlist);
  if (result.blif.empty()) throw yosys_error("yosys wrote no netlist: no circuit");
  std::istringstream names(read_whole(async_list));
  for (std::string line; std::getline(names, line);) {
    const auto slash = line.find('/');  // "module/wire": the design is flat
    if (!line.empty()) result.made_synchronous.push_back(slash == std::string::npos ? line : line.substr(slash + 1));
  }
  return result;
}
