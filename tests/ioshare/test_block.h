// A shared block made by a test, under a name no other test run uses.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ioshare/IOshare_block.h"
#include "ioshare/IOshare_claim.h"

// "/quillet_test_<pid>_<n>": unique per process and per call.
inline std::string unique_block_name() {
  static std::atomic<int> counter{0};
  return "/quillet_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

// True when a shared-memory object of that name exists.
inline bool block_exists(const std::string& name) {
  const int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Creates the object with `size` bytes, declares the names as a peer does and
// removes the object when it goes.
class test_block {
 public:
  test_block(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
             std::size_t size = ioshare::block_size)
      : name(unique_block_name()), size_(size) {
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("shm_open " + name);
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) throw std::runtime_error("ftruncate");
    if (size > 0) {
      void* v = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (v == MAP_FAILED) throw std::runtime_error("mmap");
      view = static_cast<unsigned char*>(v);
    }
    close(fd);
    if (size < ioshare::block_size) return;
    set_word(ioshare::nb_inputs_offset, static_cast<int>(inputs.size()));
    set_word(ioshare::nb_outputs_offset, static_cast<int>(outputs.size()));
    for (std::size_t i = 0; i < inputs.size(); ++i)
      std::memcpy(ioshare::input_name(view, static_cast<int>(i)), inputs[i].c_str(), inputs[i].size() + 1);
    for (std::size_t i = 0; i < outputs.size(); ++i)
      std::memcpy(ioshare::output_name(view, static_cast<int>(i)), outputs[i].c_str(), outputs[i].size() + 1);
  }
  ~test_block() {
    if (view != nullptr) munmap(view, size_);
    shm_unlink(name.c_str());
  }
  test_block(const test_block&) = delete;
  test_block& operator=(const test_block&) = delete;

  // Cuts the object to size bytes under every mapping, as a faulty peer
  // would; the test's own view is not read after a cut.
  void cut_to(off_t size) {
    if (truncate(ioshare::block_path(name).c_str(), size) != 0) throw std::runtime_error("truncate");
  }

  int word(std::size_t offset) { return ioshare::word_at(view, offset).load(); }
  void set_word(std::size_t offset, int value) { ioshare::word_at(view, offset).store(value); }
  // Publishes input values and then the input clock, as a peer does.
  void publish(const std::vector<int>& values, int clock) {
    for (std::size_t i = 0; i < values.size(); ++i)
      ioshare::input_value(view, static_cast<int>(i)).store(values[i]);
    ioshare::input_clock(view).store(clock);
  }

  const std::string name;
  unsigned char* view = nullptr;

 private:
  std::size_t size_;
};
