# The door for x86-64 Linux: Debian's native compiler on an x86-64 build
# machine, named by its triplet so that the release is built the same way as
# the other architectures.
set(ZANDOR_TRIPLET x86_64-linux-gnu)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER ${ZANDOR_TRIPLET}-g++)
# Where Debian keeps the architecture's libraries (libsodium's archive).
set(ZANDOR_MULTIARCH ${ZANDOR_TRIPLET})
