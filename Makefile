# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
# `make fuzz`: seconds per target, and the processes each target runs on (all cores but two).
FUZZ_S       ?= 60
FUZZ_WORKERS ?= $(shell n=$$(nproc); [ $$n -gt 3 ] && echo $$((n - 2)) || echo 1)

# `make install`/`make uninstall`: per user under ~/.local unless PREFIX names another place.
PREFIX ?= $(HOME)/.local

.PHONY: all deps build run run-korvath install uninstall test test-asan test-tsan bench screenshots fuzz-build fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/setup/parvelle-setup ]; then $(BUILD)/setup/parvelle-setup; \
	 else echo "make run: the set-up step is not built yet; skipped."; fi
	@echo "make run: Korvath, the scheduler, starts with: make run-korvath"
	@if [ -x $(BUILD)/app/parvelle ]; then exec $(BUILD)/app/parvelle; \
	 else echo "make run: Parvelle's window is not built yet; nothing to start."; fi

# Korvath, the scheduler in the notification area, in the foreground (Ctrl+C ends it).
run-korvath: build
	@$(BUILD)/setup/parvelle-setup
	@exec $(BUILD)/tray/korvath

# The two programs, their set-up step and their installation folder under $(PREFIX)/lib/parvelle,
# links in $(PREFIX)/bin, a menu entry with its icon for each program, and an autostart entry
# that starts Korvath at login (in ~/.config/autostart for a prefix in the home folder, else in
# /etc/xdg/autostart; AUTOSTART_DIR=... names another folder). A system prefix needs root:
# make build && sudo make install PREFIX=/usr/local
# DESTDIR=<stage> stages the install there; its manifest lists the staged paths.
#
# Root in a checkout that belongs to someone else (sudo make install) builds nothing: files made
# as root in the user's build folder would stay in the way of the user's next build. It installs
# what is built, or says to build first, and gives what the install wrote in the build folder
# (the manifest, the desktop entries) back to that folder's owner.
ROOT_IN_OTHERS_CHECKOUT := $(shell [ "$$(id -u)" -eq 0 ] && [ "$$(stat -c %u .)" -ne 0 ] && echo yes)
INSTALLED_PROGRAMS = app/parvelle tray/korvath setup/parvelle-setup

install: $(if $(ROOT_IN_OTHERS_CHECKOUT),,build)
	@if [ -n "$(ROOT_IN_OTHERS_CHECKOUT)" ]; then \
	  for built in cmake_install.cmake $(INSTALLED_PROGRAMS); do \
	    [ -e "$(BUILD)/$$built" ] || { echo "make install: $(BUILD)/$$built is not built; build as" \
	      "yourself first (make build), then run sudo make install again" >&2; exit 1; }; \
	  done; \
	fi
	@QUILLON_AUTOSTART_DIR="$(AUTOSTART_DIR)" $(if $(DESTDIR),DESTDIR="$(abspath $(DESTDIR))") \
	  cmake --install $(BUILD) --prefix "$(PREFIX)"
	@if [ -n "$(ROOT_IN_OTHERS_CHECKOUT)" ]; then \
	  find "$(BUILD)" -user 0 -exec chown -h --reference="$(BUILD)" {} +; \
	fi
	@echo "make install: Parvelle and Korvath are in the desktop's menu; Korvath starts at the next login"

# Removes exactly what the last `make install` from this build put in place, and the folders it
# made once they are empty.
uninstall:
	@scripts/uninstall.sh $(BUILD)/install_manifest.txt

# The unit tests, then a few seconds of every fuzz target, so a reader that starts crashing fails.
test: build fuzz-build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

# The threads of the programs under ThreadSanitizer: Korvath's (the executer, and the dialog's
# handover of the runner's messages) and those of a run (copies made ahead, prepared copies,
# re-runs, the timer of the log row groups, the ZIP packer, runs cut off and run again). Any report
# in our code fails. Only the test programs these need are built, and of the engine's and the
# platform's tests only those of the threads run, so it stays a matter of minutes.
TSAN_TESTS ?= scheduler_tests tray_tests engine_tests platform_tests model_tests
TSAN_RUN_TESTS ?= ^(PreparedCopyTest|FileCopyTest|ReRunTest|TransferStepsTest|LogRowGroupsTest|LaunchRunTest|ConcurrentRunsTest|CompressStepTest|ZipArchiveTest|CopyAheadTest|LeftoverVersionsTest|FolderWalkTest)[.]|PutAhead|(^|/)(TouchUpTest|CaseFoldingTest|LeftoverFilesTest|RefusedFolderTest)[.]|^engine[.]RunsInOneProcess$$
TSAN_ENV = TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 \
  suppressions=$(CURDIR)/tests/tsan.supp"
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_TSAN=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	@cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) -L '^scheduler$$'
	@cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -R '^tray\.MainDialogTest$$'
	@cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) -R '$(TSAN_RUN_TESTS)'

# The engine against the standard tools on the same data; QUICK=1 runs tiny sizes. BENCH_ARGS
# passes options on to the program, e.g. BENCH_ARGS='--only "Korvath" --rounds 3'.
bench: build
	@$(BUILD)/bench/parvelle-bench $(if $(QUICK),--quick) $(BENCH_ARGS)

# Every window and dialog with sample data, as pictures in $(BUILD)/screenshots (index-1.png,
# index-2.png, ... show twelve at a time).
screenshots: build
	@$(BUILD)/screenshots/quillon-screenshots $(BUILD)/screenshots

# The fuzz targets of fuzz/ and the layers they read with, built by clang for libFuzzer.
fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DQUILLON_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	@fuzz/run.sh long $(FUZZ_BUILD) $(FUZZ_S) $(FUZZ_WORKERS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
