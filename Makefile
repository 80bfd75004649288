# The commands of the README: `make run`, `make test` and `make install`. Everything else is
# their parts. `make run` installs and builds only what running needs; the others all of it.
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
PREFIX ?= $(HOME)/.local
DESTDIR ?=
CMAKE_CONFIGURE := cmake -S . -G Ninja -DMAROVENT_WERROR=$(WERROR)

.PHONY: all deps run-deps ui configure run-configure build run test bench asan install uninstall \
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

# A tree configured by `make run` has no tests: configuring it again adds them.
configure: deps
	@grep -qx 'MAROVENT_WITH_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || \
	  $(CMAKE_CONFIGURE) -B $(BUILD) -DMAROVENT_WITH_TESTS=ON >/dev/null
run-configure:
	@[ -f $(BUILD)/build.ninja ] || $(CMAKE_CONFIGURE) -B $(BUILD) -DMAROVENT_WITH_TESTS=OFF >/dev/null

# Everything: the program, the tests, the benchmarks.
build: ui configure
	@cmake --build $(BUILD) -j $(JOBS)

run: ui run-configure
	@cmake --build $(BUILD) -j $(JOBS) --target marovent
	@scripts/run-app $(BUILD)/marovent

# The backend tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || $(CMAKE_CONFIGURE) -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DMAROVENT_WITH_SHELL=OFF -DMAROVENT_WITH_BENCH=OFF -DMAROVENT_SANITIZE=address,undefined >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

test: build asan
	@scripts/run-tests $(BUILD) $(ASAN_BUILD)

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
