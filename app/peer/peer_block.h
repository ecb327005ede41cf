// The shared block quillet-peer creates: one per process, made with the
// declared names, and removed on every way out (the end of the input, an
// error, an interrupt, a cut of the block under the peer's feet).
#pragma once
#include <string>
#include <vector>

// Makes the block of that name, claims it and writes the names into it;
// a block already there is refused with the reason.
void create_block(const std::string& name, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& outputs);

// The mapped block; nullptr before create_block.
unsigned char* block_view();
const std::string& block_name();

// Sets the input clock to -1 (the simulator goes back to its own panel),
// unmaps and removes the block. Safe to call twice.
void end_sharing_and_remove();

// Ends the sharing, says why on standard error and ends with status 1.
[[noreturn]] void fail(const std::string& message);

// An interrupt (SIGINT, SIGTERM, SIGHUP) is only noted; the waits look at
// interrupt_noted() and end with interrupted(). SIGPIPE is ignored: a closed
// output shows up as a failed write, as a file size limit does.
void catch_interrupts();
bool interrupt_noted();
// Ends the sharing and the program with status 128 + the signal.
[[noreturn]] void interrupted();
