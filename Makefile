# Zandor Cards: `make play` builds the door and starts it in local mode in a
# fresh game directory; `make test` builds and runs every test, also under
# AddressSanitizer and UndefinedBehaviorSanitizer; `make bench` prints what an idle
# door costs and how fast it echoes a key.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build build-asan test bench play clean

all: build

deps:
	@./tools/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZANDOR_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)

test: build build-asan
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: build
	./build/bench/idle_wait

play: build
	rm -rf play
	cp -r assets play
	cd play && ../build/zandor zandor.cfg LOCAL

clean:
	rm -rf build build-asan play
