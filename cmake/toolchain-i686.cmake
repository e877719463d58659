# The door for i686 Linux, built with Debian's i686-linux-gnu cross compiler.
set(ZANDOR_TRIPLET i686-linux-gnu)
set(ZANDOR_MULTIARCH i386-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
