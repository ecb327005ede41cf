// Everything that must be written out or removed when the program stops
// before its normal end, in one place: a fatal exit, exit() called from
// anywhere, an exception nobody catches (running out of memory included),
// and, once the handlers are installed, SIGINT, SIGTERM, SIGHUP and SIGPIPE,
// and every other signal whose default action ends the program (SIGQUIT,
// SIGUSR1, SIGALRM, the real-time signals, ...) that nothing else holds.
// A program that can stop cleanly at points of its own (the interactive
// session: between reactions, while it waits for a line) defers the stops:
// the signal is then only noted, and the program ends by it itself.
//
// Four kinds of entries:
//  - the buffer of an output file (stop_buffer): on a signal its text up to
//    the last line end is written with write(2) and nothing else, so the
//    file ends with a whole line; on the other stops all of it is written;
//  - a file to remove (the temporary of an output that is not complete),
//    or a folder, removed after the files once they have emptied it;
//  - a function to call on the stops other than signals (a stream to flush);
//  - a child process in a process group of its own (a tool run for us):
//    the whole group is killed and the child waited for, first, so that
//    nothing still writes into the files then removed.
//
// A signal handler may only read memory that is ready at every instant: the
// entries live in fixed slots, and the owner of a buffer moves or writes its
// text only inside a stop_signal_block. A SIGKILL cannot be caught: what is
// still in a buffer then is lost, so buffers are kept small.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>

// An output's text not yet in its file: data[0, used) goes to fd. The owner
// fills data and then raises used; it lowers used (after writing or moving
// the text) only with the stop signals blocked.
struct stop_buffer {
  int fd = -1;
  const char* data = nullptr;
  std::atomic<std::size_t> used{0};
};

namespace stop_registry {

// Each returns false when the fixed slots are full (or the path is longer
// than a path can be); the entry is then not handled at a stop.
bool add_buffer(stop_buffer* buffer);
bool add_file(const char* path);
// A folder removed with all it holds (a few levels deep): one a child
// process fills with files of its own.
bool add_tree(const char* path);
bool add_call(void (*call)(void* context), void* context);
// child leads a process group of its own (its pid is the group's id).
bool add_process_group(pid_t child);
// Forget an entry (a closed file, a renamed temporary, a finished stream).
void remove_buffer(stop_buffer* buffer);
void remove_file(const char* path);  // a tree too
void remove_call(void (*call)(void* context), void* context);
// Once the child has been waited for.
void remove_process_group(pid_t child);

// Does everything now: kills every process group, writes every buffer
// whole, removes every file, makes every call, and forgets them all. Not for signal handlers.
void run();

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE, and the other signals whose
// default action ends the program when their action is still the default,
// do the signal part (process groups killed, buffers up to their last line
// end, files removed) and then end the program by that signal; makes std::terminate run() before it aborts.
// Also ignores SIGXFSZ: a write past the file size limit then fails with EFBIG ("File too large") and is
// reported like any other failed write.
void install_handlers();

// Ignores SIGXFSZ only, for a program that keeps the default stops.
void ignore_file_size_signal();

// From now on SIGINT, SIGTERM and SIGHUP are only noted (SIGPIPE still
// stops at once): the program looks at pending_stop() at its safe points
// and in its waits, and ends by the signal with end_by_signal().
void defer_stops();
// The signal noted and not taken yet, 0 when none. A SIGTERM or SIGHUP is
// not hidden by an interrupt that comes after it.
int pending_stop();
// pending_stop(), forgotten: an interrupt once it has been answered.
int take_stop();
// Waits until fd has something to read; false as soon as a stop is noted
// (a stop noted just before the wait counts too).
bool wait_readable(int fd);
// Does everything run() does, then ends the program by sig with its
// default action, so that the parent sees the signal's status.
[[noreturn]] void end_by_signal(int sig);

// Holds the stop signals back while a buffer's text is written or moved;
// one that arrives meanwhile is delivered at the end of the block.
class stop_signal_block {
 public:
  stop_signal_block();
  ~stop_signal_block();
  stop_signal_block(const stop_signal_block&) = delete;
  stop_signal_block& operator=(const stop_signal_block&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace stop_registry
