# Set-up, build and tests of Contarella on Debian 12; the build tree is build/.
#   make run     install what is missing, build, start the game
#   make check   install what is missing, build, run every test
#   make bench   install what is missing, build, run the benchmarks
BUILD_DIR := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-run configure build run check bench clean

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

run: deps-run
	$(MAKE) --no-print-directory build
	exec ./$(BUILD_DIR)/contarella

check: deps
	$(MAKE) --no-print-directory build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

bench: deps
	$(MAKE) --no-print-directory build
	@if [ -f bench/run.sh ]; then bash bench/run.sh; \
	else echo "bench/run.sh does not exist yet: no benchmarks to run"; fi

clean:
	rm -rf $(BUILD_DIR)
