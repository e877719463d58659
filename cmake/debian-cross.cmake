# Debian's cross compiler for the triplet a toolchain file names, finding
# libraries and headers only in that architecture's own tree.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${ZANDOR_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZANDOR_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Libraries beyond the C and C++ runtimes come from Debian's multiarch
# packages (libsodium-dev:arm64 ...), which put them in /usr/lib/<multiarch>
# (i386-linux-gnu for i686) and their headers in /usr/include: the cross
# compiler searches both, after its own tree.
if(NOT ZANDOR_MULTIARCH)
  set(ZANDOR_MULTIARCH ${ZANDOR_TRIPLET})
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${ZANDOR_MULTIARCH})
# pkg-config must describe that architecture's libraries, not the build
# machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ZANDOR_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
include(${CMAKE_CURRENT_LIST_DIR}/static-libs.cmake)
