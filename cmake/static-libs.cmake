# The release's door is linked with -static: the libraries pkg-config finds
# for it must be their archives, not the shared objects it would pick (a
# shared object cannot go into a static program, and a board need not have
# libsodium installed).
set(pkgcfg_lib_SODIUM_sodium /usr/lib/${ZANDOR_MULTIARCH}/libsodium.a
    CACHE FILEPATH "libsodium of the door's architecture, as an archive")
