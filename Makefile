# vok: the two commands a new user needs are `make demo` and `make check`.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The tests spend most of their time waiting on real time (a board's line at 9600 baud,
# time-outs), not on a core: on a machine of few cores two run at once on each (up to 8),
# which still leaves the tests that bound an echo's delay a core's share to meet it.
TEST_JOBS ?= $(shell j=$(JOBS); t=$$(( 2 * j < 8 ? 2 * j : 8 )); echo $$(( t > j ? t : j )))
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all programs check test structure format format-check tidy demo demo-batch demo-dap bench fuzz \
  install uninstall deb clean

# Everything, the tests too when their packages are there (one line says when not).
all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# vok and evmsim only: what the demo and the installation need.
programs:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vok evmsim

# Installs what the tests need (only that), then builds and runs every test.
check:
	scripts/install-deps build test
	$(MAKE) all CMAKE_FLAGS="-DVOK_TESTS=ON $(CMAKE_FLAGS)"
	ctest --test-dir $(BUILD) -j $(TEST_JOBS) --output-on-failure --no-tests=error

# The tests of what BUILD holds, nothing built or installed first (make check does both).
test:
	@test -f $(BUILD)/CTestTestfile.cmake || { echo "make test: $(BUILD) has no tests; make check builds them"; exit 2; }
	ctest --test-dir $(BUILD) -j $(TEST_JOBS) --output-on-failure --no-tests=error

# The layers of the sources and the loops between files, from BUILD's object files.
structure:
	scripts/check-structure $(BUILD)

# Lays out every source file as .clang-format says (clang-format 14); format-check only
# names the files that drift, as .ci/run does; tidy runs clang-tidy (.clang-tidy) on
# every file BUILD compiles.
format:
	scripts/install-deps style
	scripts/check-format --fix
format-check:
	scripts/install-deps style
	scripts/check-format
tidy:
	scripts/install-deps style
	scripts/check-tidy $(BUILD)

# Needs cmake, a C++ compiler and make only.
demo:
	scripts/install-deps build
	$(MAKE) programs
	scripts/demo $(BUILD)

# examples/t.vok against the simulated board: the batch run a CI job would make.
demo-batch:
	scripts/install-deps build
	$(MAKE) programs
	scripts/demo --batch t.vok $(BUILD)

# evmsim at 9600 on editors/demo/evm until Ctrl-C: open editors/demo in VS Code (with the
# extension of editors/vscode) and press F5 to debug examples/t.asm.
demo-dap:
	scripts/install-deps build
	$(MAKE) programs
	@echo "evmsim serves the board on editors/demo/evm until Ctrl-C."
	@echo "Open editors/demo in VS Code with the vok extension (code --install-extension"
	@echo "a vok-debug.vsix made by: cd editors/vscode && npm ci && npx vsce package) and press F5."
	$(BUILD)/evmsim --link editors/demo/evm --baud 9600

bench:
	scripts/install-deps build bench
	$(MAKE) all BUILD=$(BUILD)-bench CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Release -DVOK_BENCH=ON -DVOK_TESTS=OFF"
	scripts/run-benchmarks $(BUILD)-bench

# The libFuzzer targets of fuzz/, built with clang, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	scripts/install-deps build fuzz
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= -DVOK_FUZZ=ON -DVOK_TESTS=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run_fuzzers.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

# vok, evmsim, the manual pages, vok.doc, the examples and the bash completion under
# PREFIX; DESTDIR, when given, is put in front of every path (for packaging). vok looks
# for vok.doc under PREFIX, so the build folder is set to that prefix first; only the two
# programs are built for it. A relative PREFIX is taken from the current folder.
install:
	test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX="$(abspath $(PREFIX))" >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target vok evmsim
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(abspath $(PREFIX))"

# Removes what the last make install from BUILD put in place (its install_manifest.txt),
# and the folders it made that are empty again.
uninstall:
	cmake -DVOK_BUILD_DIR="$(abspath $(BUILD))" -P cmake/uninstall.cmake

# The Debian package vok_VERSION_ARCH.deb in this folder, built in BUILD-deb for /usr with
# the Debian build flags, every hardening among them: sudo apt install ./vok_*.deb
# installs it.
DEB_BUILD = $(BUILD)-deb
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb:
	scripts/install-deps build deb
	CXXFLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" LDFLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DVOK_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j $(JOBS) --target vok evmsim
	cd $(DEB_BUILD) && rm -f vok_*.deb && cpack -G DEB
	rm -f vok_*.deb
	cp $(DEB_BUILD)/vok_*.deb .

# Every build folder that the targets above and .ci/run make (BUILD and its -deb,
# -bench, -fuzz and -asan siblings), and the package that make deb copied here.
clean:
	rm -rf $(sort $(BUILD) $(DEB_BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan \
	  build build-deb build-bench build-fuzz build-asan)
	rm -f vok_*.deb
