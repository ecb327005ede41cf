// An output file of a run, written so that no file is destroyed by it.
// A regular file, or a name that does not exist yet, is written under a
// temporary name beside it and renamed only when complete, so that an
// interrupted run never leaves a file that looks finished; the temporary is
// removed when the object goes away uncommitted and when the program stops
// early (the stop registry: fatal exits, signals, uncaught exceptions).
// A symlink is followed: the file it names is the one replaced, the link
// stays a link. Any other file that exists (a character device such as
// /dev/null, a FIFO, a socket) is opened and written in place, since
// replacing it would only put a plain file where it was, and so is "-",
// standard output. A folder and a block device are refused.
#pragma once
#include <ostream>
#include <string>

#include "app/run/batched_log.h"

// Where the bytes of an output named path go.
struct output_target {
  enum kind_t { absent, regular, in_place, refused };
  kind_t kind = absent;
  std::string file;   // path with its symlinks followed
  std::string error;  // why it is refused: "cannot write PATH: reason"
};
output_target find_output_target(const std::string& path);

// Opens an existing device, FIFO or socket (connected to), or standard
// output for "-", for writing.
// Returns the descriptor, or -1 with errno set.
int open_in_place(const std::string& file);

class staged_file {
 public:
  staged_file() = default;
  staged_file(const staged_file&) = delete;
  staged_file& operator=(const staged_file&) = delete;
  ~staged_file();

  // Creates the temporary file, or opens the file itself when it is written
  // in place. Returns an empty string or "cannot create/write PATH: reason".
  std::string open(const std::string& path);
  std::ostream& stream() { return out_; }
  // Writes everything out and renames the temporary to the final name.
  // Returns "" or "cannot write PATH: reason".
  std::string commit();
  // Closes and removes the temporary.
  void abandon();
  // The errno of the first failed write (0 when none), and its message
  // "cannot write PATH: reason".
  int error() const { return out_.error(); }
  std::string error_text() const;
  // Empty when the file is written in place.
  const std::string& temporary_name() const { return temp_; }

 private:
  std::string path_;  // as given, for messages
  std::string file_;  // the file replaced (path_ with its links followed)
  std::string temp_;
  batched_ofstream out_;
};
