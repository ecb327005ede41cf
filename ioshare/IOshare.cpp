#include "ioshare/IOshare.h"

#include <FL/forms.H>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "ioshare/IOshare_block.h"
#include "util/fatal.h"
#include "util/g_time.h"

namespace {

void toolkit_message_box(const char* line1, const char* line2, const char* line3) {
  fl_show_message(line1, line2, line3);
}

ioshare_message_box g_message_box = toolkit_message_box;

// Writes the non-empty lines to the error stream (first, so that they are
// there even when no box can be shown), shows the three lines in the box and
// ends the program with status 1.
[[noreturn]] void refuse(const std::string& line1, const char* line3) {
  std::cerr << line1 << '\n';
  if (line3[0] != '\0') std::cerr << line3 << '\n';
  std::cerr.flush();
  g_message_box(line1.c_str(), "", line3);
  fatal_exit(1);
}

// True when the name slot holds its NUL byte within its 50 bytes.
bool slot_terminated(const char* slot) {
  return std::memchr(slot, '\0', ioshare::name_slot_size) != nullptr;
}

// The slot's name equals name: same length, same bytes. A slot that lost its
// NUL byte since the connection matches nothing and is never read past.
bool slot_matches(const char* slot, const std::string& name) {
  const std::size_t len = strnlen(slot, ioshare::name_slot_size);
  return len < ioshare::name_slot_size && len == name.size() &&
         std::memcmp(slot, name.data(), len) == 0;
}

}  // namespace

void set_ioshare_message_box(ioshare_message_box box) {
  g_message_box = box != nullptr ? box : toolkit_message_box;
}

IOsharemem_client::IOsharemem_client(int mem_ident)
    : IOsharemem_client(mem_ident, ioshare::block_name) {}

IOsharemem_client::IOsharemem_client(int /*mem_ident*/, const char* posix_block_name) {
  const std::string name = posix_block_name;
  mapping = shm_open(posix_block_name, O_RDWR, 0);
  long error = mapping < 0 ? errno : 0;
  struct stat info {};
  if (error == 0 && fstat(mapping, &info) != 0) error = errno;
  // Mapping past the end of a short object would fault on the first access.
  if (error == 0 && static_cast<std::size_t>(info.st_size) < ioshare::block_size) {
    close(mapping);
    refuse("shared block " + name + " holds " + std::to_string(info.st_size) +
               " bytes, fewer than the " + std::to_string(ioshare::block_size) + " of its layout",
           "");
  }
  void* view = MAP_FAILED;
  if (error == 0) {
    view = mmap(nullptr, ioshare::block_size, PROT_READ | PROT_WRITE, MAP_SHARED, mapping, 0);
    if (view == MAP_FAILED) error = errno;
  }
  if (view == MAP_FAILED) {
    if (mapping >= 0) close(mapping);
    refuse("message Windows: Could not map view of file " + std::to_string(error),
           " Probablement serveur de mémoire partagée non lancé ?");
  }
  block = static_cast<unsigned char*>(view);

  const int ni = ioshare::word_at(block, ioshare::nb_inputs_offset).load(std::memory_order_relaxed);
  const int no =
      ioshare::word_at(block, ioshare::nb_outputs_offset).load(std::memory_order_relaxed);
  const auto check_count = [&](int count, const char* what) {
    if (count < 0 || count > ioshare::name_slots)
      refuse("shared block " + name + " declares " + std::to_string(count) + " " + what +
                 ", from 0 to " + std::to_string(ioshare::name_slots) + " allowed",
             "");
  };
  check_count(ni, "inputs");
  check_count(no, "outputs");
  const auto check_names = [&](int count, char* (*slot)(unsigned char*, int), const char* what) {
    for (int i = 0; i < count; ++i)
      if (!slot_terminated(slot(block, i)))
        refuse("shared block " + name + ": " + what + " name " + std::to_string(i) +
                   " has no NUL byte within its " + std::to_string(ioshare::name_slot_size) +
                   " bytes",
               "");
  };
  check_names(ni, ioshare::input_name, "input");
  check_names(no, ioshare::output_name, "output");

  ioshare::output_clock(block).store(0, std::memory_order_seq_cst);
  nb_inputs = ni;
  nb_outputs = no;
  last_input_clock = 0;
  input_values.assign(static_cast<std::size_t>(nb_inputs), 0);
}

IOsharemem_client::~IOsharemem_client() {
  if (block != nullptr) munmap(block, ioshare::block_size);
  if (mapping >= 0) close(mapping);
}

int IOsharemem_client::receive() {
  // The peer writes its values before it advances the clock: once the new
  // clock is seen, the values of that publication are visible.
  const int clock = ioshare::input_clock(block).load(std::memory_order_seq_cst);
  if (clock < 0) return -1;
  if (clock <= last_input_clock) {
    g_time::usleep(10000);
    return 0;
  }
  last_input_clock = clock;
  for (int i = 0; i < nb_inputs; ++i)
    input_values[static_cast<std::size_t>(i)] =
        ioshare::input_value(block, i).load(std::memory_order_relaxed);
  return 1;
}

void IOsharemem_client::outputs_refresh() {
  // Publishes every output value written before it.
  ioshare::output_clock(block).fetch_add(1, std::memory_order_seq_cst);
}

int IOsharemem_client::input_is_set(const std::string& name) {
  int value = 0;
  for (int i = 0; i < nb_inputs; ++i)
    if (slot_matches(ioshare::input_name(block, i), name))
      value = input_values[static_cast<std::size_t>(i)];
  return value;
}

void IOsharemem_client::setreset_output(const std::string& name, int value) {
  for (int i = 0; i < nb_outputs; ++i)
    if (slot_matches(ioshare::output_name(block, i), name))
      ioshare::output_value(block, i).store(value, std::memory_order_relaxed);
}
