# The commands of the README: `make run`, `make test` and `make install`. Everything else is
# their parts. `make run` installs and builds only what running needs; the others all of it.
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
PREFIX ?= $(HOME)/.local
DESTDIR ?=
CMAKE_CONFIGURE := cmake -S . -G Ninja

.PHONY: all deps run-deps ui configure run-configure build run test bench asan asan-configure install uninstall \
        clean
# Each step needs the one before it.
.NOTPARALLEL:

all: build

# The Debian and npm packages of building and running, and those of the tests.
run-deps:
	@scripts/install-deps run
deps:
	@scripts/install-deps run test

ui: run-deps
	@cd ui && npm run --silent build

# The developers' trees, as CI builds them: with the tests, warnings as errors. The same flags
# everywhere let a clone reuse the compiler cache of another. A tree configured by `make run`
# (no tests, warnings only warned about, as suits a user's compiler) is configured again.
DEVELOPER_OPTIONS := -DMAROVENT_WITH_TESTS=ON -DMAROVENT_WERROR=ON
configure: deps
	@grep -qx 'MAROVENT_WITH_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null && \
	  grep -qx 'MAROVENT_WERROR:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	  $(CMAKE_CONFIGURE) -B $(BUILD) $(DEVELOPER_OPTIONS) >/dev/null
run-configure:
	@[ -f $(BUILD)/build.ninja ] || \
	  $(CMAKE_CONFIGURE) -B $(BUILD) -DMAROVENT_WITH_TESTS=OFF -DMAROVENT_WERROR=OFF >/dev/null

# Everything: the program, the tests, the benchmarks.
build: ui configure
	@cmake --build $(BUILD) -j $(JOBS)

run: ui run-configure
	@cmake --build $(BUILD) -j $(JOBS) --target marovent
	@scripts/run-app $(BUILD)/marovent

# The backend tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-configure: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || $(CMAKE_CONFIGURE) -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  $(DEVELOPER_OPTIONS) -DMAROVENT_WITH_SHELL=OFF -DMAROVENT_WITH_BENCH=OFF -DMAROVENT_SANITIZE=address,undefined >/dev/null
asan: asan-configure
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The sanitizer tree is built by run-tests, at low priority while the normal tree's tests run:
# they spend much of their time waiting on servers and the window, and the compiler takes the
# cores they leave idle.
test: build asan-configure
	@scripts/run-tests --build-meanwhile $(BUILD) $(ASAN_BUILD)

bench: build
	@scripts/run-bench $(BUILD)

# The program, its desktop entry, icon and metadata under $(DESTDIR)$(PREFIX).
install: ui run-configure
	@cmake --build $(BUILD) -j $(JOBS) --target marovent
	@DESTDIR="$(DESTDIR)" scripts/install-app $(BUILD) $(PREFIX)
	@echo "Installed Marovent under $(DESTDIR)$(PREFIX)"

# Removes what `make install` put there, and the folders it left empty.
uninstall:
	@DESTDIR="$(DESTDIR)" scripts/install-app --uninstall $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) ui/dist
