// libFuzzer target over the vector reader of quillet-run: any byte sequence,
// read as the vectors of a circuit of 0 to 7 inputs printing 0 to 3 columns
// (the first two bytes choose), gives reactions and then the end or one
// located refusal, never a crash; checking the whole stream first finds the
// same refusal and counts the same reactions.
#include <cstdint>
#include <sstream>
#include <string>

#include "app/run/vector_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int width = data[0] % 8;
  const int columns = data[1] % 4;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::istringstream in(text);
  vector_source vectors(in, "fuzz.vectors", width, columns);
  while (vectors.next()) {
    for (int i = 0; i < width; ++i)
      if (vectors.values()[i] > 1) __builtin_trap();
    if (vectors.checks())
      for (int i = 0; i < columns; ++i)
        if (vectors.expected()[i] > vector_source::any_value) __builtin_trap();
  }
  std::istringstream again(text);
  std::int64_t count = 0;
  if (check_vector_lines(again, "fuzz.vectors", width, columns, count) != vectors.error()) __builtin_trap();
  if (count != vectors.count()) __builtin_trap();
  return 0;
}
