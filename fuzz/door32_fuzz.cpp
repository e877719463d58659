// Fuzz target: the DOOR32.SYS reader, and the exit's write when the read
// succeeds, which must leave the BBS's file exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "unit/bbs/drop_fuzz_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto after = zandor::fuzzing::RunDropFiles({"DOOR32.SYS"}, bytes);
  // The harness writes only the first file of a split input.
  if (*after.Bytes("door32.sys") != zandor::fuzzing::SplitFiles(bytes).front()) std::abort();
  return 0;
}
