# make run  - build the program alone (no tests, no GoogleTest needed), then
#             run it on the example files (from examples/)
# make test - build, run every test, then run them again under ASan and UBSan,
#             and once more built without the SSE2 scans (SOLVARRA_PORTABLE),
#             printing only failures and each run's summary line; then build
#             the packages and check them (lintian, the packaged program, the
#             bash completion); last, cross-build the Windows program and its
#             tests and run them under Wine, then its end-to-end tests in tmux
#             beside the POSIX program's (tools/test_windows.sh)
# make package - build the Debian package and the tarball of the installed
#             tree from a Release build without tests, and the Windows zip
#             (solvarra.exe, its README.txt and the demo files), and print
#             their paths
# make windows - cross-build solvarra.exe for Windows (x86-64) with mingw-w64
#             in build-windows (its tests run under Wine in make test)
# make install - build the program alone (Release, no tests) and install it,
#             its manual page, bash completion and the demo files under
#             PREFIX (default /usr/local; make install PREFIX=~/.local)
# make bench - build the release binary and measure it (not part of make test)
# make fuzz - build the fuzz targets with clang and run each for FUZZ_SECONDS
#             (default 60), keeping their minimised corpus in tests/fuzz/corpus

BUILD      := build
BUILD_SAN  := build-sanitize
BUILD_FUZZ := build-fuzz
# The program alone, a Release build without the tests: make run runs it and
# make package packs it.
BUILD_PKG  := build-pkg
# The Windows program and its tests, cross-built; Wine's prefix is inside it.
BUILD_WIN  := build-windows
# The tests again without the SIMD code paths.
BUILD_PORT := build-portable
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= nasa_reader amsat_reader old_file qth_year numbers
JOBS       := $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
BUILD_ARGS     := $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
BUILD_SAN_ARGS := $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DSOLVARRA_SANITIZE=ON
BUILD_PKG_ARGS := $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
# The toolchain only counts when the build is first configured; given again,
# cmake warns that it was not used. The shell asks when the command runs, so
# that `make clean windows` still configures the cross build.
BUILD_WIN_ARGS := $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
                  $$([ -f $(BUILD_WIN)/CMakeCache.txt ] || echo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
PREFIX     ?= /usr/local
SAN_ENV        := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

.PHONY: run test build build-sanitize package windows install prerequisites bench fuzz clean

build: prerequisites
	cmake -S . -B $(BUILD) $(BUILD_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: prerequisites
	cmake -S . -B $(BUILD_SAN) $(BUILD_SAN_ARGS) >/dev/null
	cmake --build $(BUILD_SAN) -j $(JOBS)

run:
	@bash tools/prerequisites.sh program
	cmake -S . -B $(BUILD_PKG) $(BUILD_PKG_ARGS) >/dev/null
	cmake --build $(BUILD_PKG) -j $(JOBS) --target solvarra
	cd examples && ../$(BUILD_PKG)/solvarra nasa.txt

windows:
	@bash tools/prerequisites.sh windows-program
	cmake -S . -B $(BUILD_WIN) $(BUILD_WIN_ARGS) >/dev/null
	cmake --build $(BUILD_WIN) -j $(JOBS) --target solvarra
	@echo $(BUILD_WIN)/solvarra.exe

install:
	@bash tools/prerequisites.sh program
	cmake -S . -B $(BUILD_PKG) $(BUILD_PKG_ARGS) >/dev/null
	cmake --build $(BUILD_PKG) -j $(JOBS) --target solvarra
	cmake --install $(BUILD_PKG) --prefix $(PREFIX)

# CPack's own output goes to $(BUILD_PKG)/cpack.log and shows only when it
# fails; the packages' paths are the lines it ends with.
package:
	@bash tools/prerequisites.sh package
	cmake -S . -B $(BUILD_PKG) $(BUILD_PKG_ARGS) >/dev/null
	cmake --build $(BUILD_PKG) -j $(JOBS) --target solvarra
	@cd $(BUILD_PKG) && cpack >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@sed -n 's/^CPack: - package: \(.*\) generated\.$$/\1/p' $(BUILD_PKG)/cpack.log
	@bash tools/prerequisites.sh windows-program
	@cmake -S . -B $(BUILD_WIN) $(BUILD_WIN_ARGS) >/dev/null
	@cmake --build $(BUILD_WIN) -j $(JOBS) --target solvarra >$(BUILD_WIN)/package.log 2>&1 || \
	  { cat $(BUILD_WIN)/package.log; exit 1; }
	@bash tools/windows_zip.sh $(BUILD_WIN)/solvarra.exe $(BUILD_PKG)

# Quiet: only build errors, the failing tests' output and each run's summary
# line show; the full output is in build*/build.log and build*/test.log.
# Wine keeps its server's folder in TMPDIR: the Windows step's is in its
# build, so that nothing of it stays in /tmp.
test: prerequisites
	@bash tools/check_seams.sh
	@bash tools/check_format.sh
	@JOBS=$(JOBS) bash tools/run_tests.sh build $(BUILD) $(BUILD_ARGS)
	@JOBS=$(JOBS) bash tools/run_tests.sh build $(BUILD_SAN) $(BUILD_SAN_ARGS)
	@JOBS=$(JOBS) SUITE=plain bash tools/run_tests.sh test $(BUILD)
	@JOBS=$(JOBS) $(SAN_ENV) SUITE="sanitizers (ASan, UBSan)" bash tools/run_tests.sh test $(BUILD_SAN)
	@JOBS=$(JOBS) bash tools/run_tests.sh build $(BUILD_PORT) $(BUILD_ARGS) -DSOLVARRA_PORTABLE=ON
	@JOBS=$(JOBS) SUITE="portable (no SSE2 scans)" bash tools/run_tests.sh test $(BUILD_PORT)
	@JOBS=$(JOBS) bash tools/check_package.sh $(BUILD_PKG) $(BUILD_PKG_ARGS)
	@mkdir -p $(BUILD_WIN)/tmp
	@JOBS=$(JOBS) TMPDIR=$(CURDIR)/$(BUILD_WIN)/tmp bash tools/test_windows.sh $(BUILD_WIN) $(CMAKE_GEN)

bench:
	bash bench/run.sh

fuzz:
	@bash tools/prerequisites.sh fuzz
	cmake -S . -B $(BUILD_FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DSOLVARRA_FUZZ=ON >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target solvarra_fuzzers
	bash tools/run_fuzzers.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

prerequisites:
	@bash tools/prerequisites.sh

# Also what make run leaves in examples/.
clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ) $(BUILD_PKG) $(BUILD_WIN) $(BUILD_PORT)
	rm -f examples/KEPC.NEW
