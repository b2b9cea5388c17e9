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

clean:
	rm -rf $(BUILD)
