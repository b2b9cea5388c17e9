# vok: the two commands a new user needs are `make demo` and `make check`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all check demo bench fuzz install clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

check:
	scripts/install-deps
	$(MAKE) all
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

demo:
	scripts/install-deps --build-only
	$(MAKE) all
	BUILD_DIR=$(BUILD) scripts/demo

bench:
	scripts/install-deps
	$(MAKE) all BUILD=$(BUILD)-bench CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Release -DVOK_BENCH=ON"
	scripts/run-benchmarks $(BUILD)-bench

# The libFuzzer targets of fuzz/, built with clang, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	scripts/install-deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= -DVOK_FUZZ=ON -DVOK_TESTS=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run_fuzzers.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# vok, evmsim, the manual page and vok.doc under PREFIX; DESTDIR, when given, is put in
# front of every path (for packaging). Only the two programs are built for it.
install:
	test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vok evmsim
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)
