// The simulator's side of the block shared with a peer process.
// The peer creates the block, declares input and output names, publishes
// input values and advances the input clock; the client takes the inputs when
// that clock moves and writes outputs by name, then advances the output clock.
// The client connects in its constructor (or ends the program) and is kept
// until the process ends; its descriptor holds the simulator's claim on the
// block (ioshare/IOshare_claim.h) for as long.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class IOsharemem_client {
 public:
  // Opens the block "/Global_IOshare" (see ioshare/IOshare_block.h). mem_ident
  // is accepted and not used: every client meets the same block. A missing,
  // short or malformed block, one that another user owns or may write, and
  // one that another simulator already serves are reported (see
  // set_ioshare_failure_handler) and end the program with status 1.
  explicit IOsharemem_client(int mem_ident);
  // The same on a block of another POSIX name, so that tests running side by
  // side never meet each other's blocks.
  IOsharemem_client(int mem_ident, const char* posix_block_name);
  ~IOsharemem_client();
  IOsharemem_client(const IOsharemem_client&) = delete;
  IOsharemem_client& operator=(const IOsharemem_client&) = delete;

  // 1: the input clock moved and its values are taken; 0: nothing new, after
  // a pause of g_time::usleep(10000); -1: the peer has ended the sharing, or
  // the block's name was removed (reported once).
  // A block cut shorter while mapped is reported by any of the calls below,
  // which then end the program with status 1 instead of dying of SIGBUS.
  int receive();
  // Advances the output clock by one, once all outputs are written.
  void outputs_refresh();
  // The value of the named input taken by the last receive that returned 1
  // (the last slot of that name wins); 0 for a name the peer did not declare.
  int input_is_set(const std::string& name);
  // Writes value into every output slot of that name; unknown names do nothing.
  void setreset_output(const std::string& name, int value);

  int nb_inputs = 0;
  int nb_outputs = 0;
  unsigned char* block = nullptr;  // the mapped view of the block
  int mapping = -1;                // descriptor of the shared-memory object
  std::vector<int> input_values;   // one per input, all 0 at connection
  int last_input_clock = 0;

 private:
  // The steps of the connection, in order. Opens the object and checks who
  // owns it, who may write it, its size and the simulator's claim; the
  // system's error of the open (0 when it opened).
  int open_and_check();
  // Maps the block; a failed open or map is refused.
  void map_view(int open_error);
  // Checks the declared counts and names against the layout.
  void validate_layout();

  // On a turn with nothing new: false (after the report) when the name no
  // longer refers to this block; a block cut shorter ends the program.
  bool block_still_ours();

  std::string name_;  // the block's POSIX name, for the checks and messages
  dev_t device_ = 0;  // the object's identity at connection
  ino_t inode_ = 0;
  bool removed_ = false;
};

// Where the client reports a block it cannot use, after it has written the
// same lines to the error stream: what is wrong, and what to do about it
// (empty when there is no advice). The program installs its own (the window
// program shows a message box); with none, or nullptr, the error stream is
// the whole report. The client itself never shows a window.
using ioshare_failure_handler = void (*)(const char* problem, const char* advice);
void set_ioshare_failure_handler(ioshare_failure_handler handler);
