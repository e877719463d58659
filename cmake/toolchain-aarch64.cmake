# The door for aarch64 Linux, built with Debian's aarch64-linux-gnu cross compiler.
set(ZANDOR_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
