# Debian's cross compiler for the triplet a toolchain file names, finding
# libraries and headers only in that architecture's own tree.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${ZANDOR_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZANDOR_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Libraries beyond the C and C++ runtimes (libsodium) come from Debian's
# multiarch packages of the architecture (libsodium-dev:arm64 ...), in
# /usr/lib/<multiarch>: the triplet's folder, but i386-linux-gnu for i686.
if(NOT ZANDOR_MULTIARCH)
  set(ZANDOR_MULTIARCH ${ZANDOR_TRIPLET})
endif()
