// An output file written under a temporary name beside its final name and
// renamed only when complete, so that an interrupted run never leaves a
// file that looks finished. The temporary is removed when the object goes
// away uncommitted, and also when the program ends on an error first.
#pragma once
#include <fstream>
#include <string>

class staged_file {
 public:
  staged_file() = default;
  staged_file(const staged_file&) = delete;
  staged_file& operator=(const staged_file&) = delete;
  ~staged_file();

  // Creates the temporary file. Returns an empty string or the reason.
  std::string open(const std::string& path);
  std::ofstream& stream() { return out_; }
  // Flushes, closes and renames to the final name. Returns "" or the reason.
  std::string commit();
  // Closes and removes the temporary.
  void abandon();
  const std::string& temporary_name() const { return temp_; }

 private:
  std::string path_;
  std::string temp_;
  std::ofstream out_;
};

// Makes an interrupt (SIGINT, SIGTERM, SIGHUP, SIGPIPE) remove the
// uncommitted temporaries before the program ends by that signal.
void remove_staged_files_on_signals();
