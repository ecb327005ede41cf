// libFuzzer target over the vector reader of quillet-run: any byte sequence,
// read as the vectors of a circuit of 0 to 7 inputs printing 0 to 3 columns
// (the first two bytes choose), gives reactions and then the end or one
// located refusal, never a crash; checking the whole stream first finds the
// same refusal and counts the same reactions. When the second byte says so,
// the reader also knows names, so that a first line "@ NAME ..." makes it a
// named file: inputs a, b (a bus of three bits, also b[2:0]) and c (a
// one-bit bus), those of their bits the circuit lacks left out, and printed
// columns that are buses with a missing bit and single signals.
#include <cstdint>
#include <sstream>
#include <string>

#include "app/run/vector_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int width = data[0] % 8;
  const int columns = data[1] % 4;
  const bool knows_names = (data[1] & 4) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  vector_names names;
  // Bit i of an input column is input i of the circuit, or -1 past its width.
  auto bits = [width](std::initializer_list<int> wanted) {
    std::vector<int> present;
    for (int i : wanted) present.push_back(i < width ? i : -1);
    return present;
  };
  names.find_input = [&](const std::string& name, named_column& column) {
    if (name == "a" && width > 6)
      column = {bits({6}), false};
    else if (name == "b" || name == "b[2:0]")
      column = {bits({2, 1, 0}), true};
    else if (name == "c")
      column = {bits({3}), true};
    else
      return false;
    return true;
  };
  // Column k: a bus of k + 1 bits with its top bit missing, for k odd; a
  // single signal otherwise. The expected values are one per present bit.
  int expected_width = 0;
  for (int k = 0; k < columns; ++k) {
    named_column printed;
    printed.is_bus = k % 2 == 1;
    for (int b = 0; b <= (printed.is_bus ? k : 0); ++b)
      printed.bits.push_back(printed.is_bus && b == 0 ? -1 : 1);
    for (int b : printed.bits) expected_width += b >= 0 ? 1 : 0;
    names.printed.push_back(printed);
  }
  const vector_names* given = knows_names ? &names : nullptr;

  std::istringstream in(text);
  vector_source vectors(in, "fuzz.vectors", width, expected_width, given);
  while (vectors.next()) {
    for (int i = 0; i < width; ++i)
      if (vectors.values()[i] > 2 || (!vectors.named() && vectors.values()[i] > 1)) __builtin_trap();
    if (vectors.checks())
      for (int i = 0; i < expected_width; ++i)
        if (vectors.expected()[i] > vector_source::any_value) __builtin_trap();
    if (vectors.named() != (knows_names && !vectors.columns().empty())) __builtin_trap();
    for (const named_column& column : vectors.columns())
      for (int bit : column.bits)
        if (bit >= width) __builtin_trap();
  }
  std::istringstream again(text);
  std::int64_t count = 0;
  if (check_vector_lines(again, "fuzz.vectors", width, expected_width, count, given) != vectors.error())
    __builtin_trap();
  if (count != vectors.count()) __builtin_trap();
  return 0;
}
