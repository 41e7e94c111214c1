# Set-up, build and tests of Contarella on Debian 12; the build tree is build/.
#   make run     install what is missing, build the game alone, start it
#   make check   install what is missing, build everything with GCC and with clang, run every
#                test (the unit and window tests in both builds), fail on any compiler warning
#   make bench   install what is missing, build, run the benchmarks
BUILD_DIR := build
# The same sources and warnings with clang, which is stricter on some corners of C++20.
CLANG_BUILD_DIR := build-clang
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-run configure build game run check bench clean

all: build

# Build and run time packages only; the tests need more.
deps-run:
	bash tools/deps.sh build run

deps:
	bash tools/deps.sh build run test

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
	bash tools/check.sh $(BUILD_DIR) $(CLANG_BUILD_DIR) $(JOBS)

bench: deps
	$(MAKE) --no-print-directory build
	bash bench/run.sh

clean:
	rm -rf $(BUILD_DIR) $(CLANG_BUILD_DIR)
