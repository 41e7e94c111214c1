# Set-up, build and tests of Contarella on Debian 12; the build tree is build/.
#   make run     install what is missing, build the game alone, start it
#   make check   install what is missing, build everything with GCC, with clang and for Windows,
#                run every test (the unit and window tests in both Linux builds, the Windows
#                program's under Wine), fail on any compiler warning
#   make bench   install what is missing, build, run the benchmarks
#   make fuzz    install what is missing, fuzz the record keeper's input parser with libFuzzer
#                (clang) for FUZZ_SECONDS seconds
#   make windows install what is missing, build the Windows program, its zip and its installer
#                into build-win/ (the first time also Qt for Windows, kept in ~/.cache/contarella)
BUILD_DIR := build
# The same sources and warnings with clang, which is stricter on some corners of C++20.
CLANG_BUILD_DIR := build-clang
WIN_BUILD_DIR := build-win
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_BUILD_DIR := build-fuzz
FUZZ_SECONDS ?= 120

.PHONY: all deps deps-run deps-windows configure build game run check bench fuzz windows clean

all: build

# Build and run time packages only; the tests need more.
deps-run:
	bash tools/deps.sh build run

deps:
	bash tools/deps.sh build run test windows

deps-windows:
	bash tools/deps.sh build windows

configure:
	cmake -S . -B $(BUILD_DIR)

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The program alone, without the tests and the benchmarks.
game: configure
	cmake --build $(BUILD_DIR) -j$(JOBS) --target contarella

run: deps-run
	$(MAKE) --no-print-directory game
	exec ./$(BUILD_DIR)/contarella

check: deps
	bash tools/check.sh $(BUILD_DIR) $(CLANG_BUILD_DIR) $(WIN_BUILD_DIR) $(JOBS)

bench: deps
	$(MAKE) --no-print-directory build
	bash bench/run.sh

windows: deps-windows
	bash tools/windows.sh $(WIN_BUILD_DIR) $(BUILD_DIR) $(JOBS)

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCONTARELLA_FUZZ=ON \
		-DBUILD_TESTING=OFF -DCONTARELLA_BENCH=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j$(JOBS) --target fuzz_request
	bash keeper/fuzz.sh $(FUZZ_BUILD_DIR)/keeper/fuzz_request $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(CLANG_BUILD_DIR) $(WIN_BUILD_DIR) $(FUZZ_BUILD_DIR)
