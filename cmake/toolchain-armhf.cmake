# The door for armhf Linux, built with Debian's arm-linux-gnueabihf cross compiler.
set(ZANDOR_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
