# Zandor Cards: `make play` builds the door and starts it in local mode in a
# fresh game directory; `make try` builds it and serves it over telnet on
# 127.0.0.1 port 2323 (TRY_PORT=n for another) until Ctrl-C; `make test`
# builds and runs every test, also under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzzer for a few seconds;
# `make bench` prints what an idle door costs and how fast it echoes a key,
# what keeping the caller's screen costs per byte, what a call over telnet
# costs beside `cat` over the same link (the opening screen, a hand, the
# echo, idle CPU, writes per hand, memory), and how 64 nodes starting at
# once compare with one; `make crash-explore` cuts the power at every moment
# of a few scripted calls in every order the unsynced changes may reach the
# disk (the tests run the same explorer on the extremes only).
# `make dist` builds the release into dist/: for x86_64, aarch64, armhf and
# i686 (DIST_ARCHES for fewer) a release archive and a Debian package, each
# with a static door from Debian's cross compilers; `make dist-test` builds
# them and checks their contents, the packages' layout and lintian's verdict,
# and plays a whole call with each door, under qemu-user where it is foreign.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build build-asan test bench crash-explore fuzz play try dist-deps dist dist-test clean

all: build

deps:
	@./tools/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZANDOR_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)

# The fuzzers run for a bounded time within the tests; `make fuzz
# FUZZ_SECONDS=600` is the long run.
TEST_FUZZ_SECONDS ?= 5

test: build build-asan
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	./fuzz/run.sh $(TEST_FUZZ_SECONDS) build-fuzz

bench: build
	./build/bench/idle_wait
	./build/bench/screen_copy assets/play.ans
	./bench/idle_door.sh build/zandor assets
	./bench/link_bench.py build/zandor assets
	./bench/telnet_echo.py build/zandor
	./bench/many_nodes.py build/zandor assets

crash-explore: build
	ZANDOR_CRASH_THOROUGH=1 ./build/flow_tests --gtest_filter='PowerCut.*'

# Each drop-file reader and the caller's byte stream under libFuzzer (clang)
# for FUZZ_SECONDS seconds; prints each target's inputs per second.
FUZZ_SECONDS ?= 10
fuzz: deps
	./fuzz/run.sh $(FUZZ_SECONDS) build-fuzz

play: build
	rm -rf play
	cp -r assets play
	cd play && ../build/zandor zandor.cfg LOCAL

TRY_PORT ?= 2323
try: build
	ZANDOR_TRY_PORT=$(TRY_PORT) ./tools/try.sh build/zandor

DIST_ARCHES ?= x86_64 aarch64 armhf i686
dist-deps:
	@./tools/install-deps dist

dist: dist-deps
	JOBS=$(JOBS) ./tools/dist.sh $(DIST_ARCHES)

dist-test: dist
	./tests/dist/check_packages.py dist $(DIST_ARCHES)

clean:
	rm -rf build build-asan build-fuzz build-dist dist play try
