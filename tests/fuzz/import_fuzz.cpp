// libFuzzer target over the importer: any byte sequence read as a BLIF file
// of a synthesis tool gives the subset's text or an import_error naming the
// file and a line, never a crash.
#include <cstdint>
#include <new>
#include <sstream>
#include <string>

#include "blif/import/import_blif.h"
#include "blif/import/import_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    import_blif(in, "fuzz.blif", import_options{});
  } catch (const import_error& e) {
    if (std::string(e.what()).rfind("fuzz.blif:", 0) != 0) __builtin_trap();
  } catch (const std::bad_alloc&) {
    // A hierarchy may flatten into more than memory holds: reported, not a fault.
  }
  return 0;
}
