# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

.PHONY: all deps build run test test-asan bench screenshots clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/setup/parvelle-setup ]; then $(BUILD)/setup/parvelle-setup; \
	 else echo "make run: the set-up step is not built yet; skipped."; fi
	@if [ -x $(BUILD)/app/parvelle ]; then exec $(BUILD)/app/parvelle; \
	 else echo "make run: Parvelle's window is not built yet; nothing to start."; fi

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

# The engine against the standard tools on the same data; QUICK=1 runs tiny sizes.
bench: build
	@$(BUILD)/bench/parvelle-bench $(if $(QUICK),--quick)

# Every window and dialog with sample data, as pictures in $(BUILD)/screenshots (index.png shows
# them all).
screenshots: build
	@$(BUILD)/screenshots/quillon-screenshots $(BUILD)/screenshots

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
