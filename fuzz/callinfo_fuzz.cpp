// Fuzz target: the CALLINFO.BBS reader, and its writer when the read succeeds.
#include <cstddef>
#include <cstdint>

#include "unit/bbs/drop_fuzz_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zandor::fuzzing::RunDropFiles({"CALLINFO.BBS"},
                                {reinterpret_cast<const char*>(data), size});
  return 0;
}
