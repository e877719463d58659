// Fuzz target: the USERINFO.DAT reader, and its writer when the read succeeds.
#include <cstddef>
#include <cstdint>

#include "unit/bbs/drop_fuzz_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zandor::fuzzing::RunDropFiles({"USERINFO.DAT", "DOOR.SYS"},
                                {reinterpret_cast<const char*>(data), size});
  return 0;
}
