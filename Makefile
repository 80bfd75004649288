# The two commands of the README: `make run` and `make test`. Everything else is their parts.
SHELL := /bin/bash
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)

.PHONY: all deps ui backend build run test bench asan clean

all: build

deps:
	@scripts/install-deps

ui: deps
	@if [ -f ui/package.json ]; then cd ui && npm run --silent build; fi

$(BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(BUILD) -G Ninja -DMAROVENT_WERROR=$(WERROR) >/dev/null

backend: deps ui $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

build: backend

# The backend tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DMAROVENT_WERROR=$(WERROR) -DMAROVENT_WITH_SHELL=OFF -DMAROVENT_WITH_BENCH=OFF -DMAROVENT_SANITIZE=address,undefined >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	@scripts/run-app $(BUILD)/marovent

test: build asan
	@scripts/run-tests $(BUILD) $(ASAN_BUILD)

bench: build
	@scripts/run-bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) ui/dist
