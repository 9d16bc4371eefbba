# Lessonloom: build, test and play. Installs missing Debian packages when run
# as root; otherwise prints the apt-get line to run.
SHELL := /bin/bash
BUILD ?= build/release
ASAN_BUILD ?= build/asan
FUZZ_BUILD ?= build/fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ clang pkg-config libgtest-dev libvterm-dev libncurses-dev \
  libtomlplusplus-dev libcli11-dev libbenchmark-dev libsdl2-dev libansilove-dev libgd-dev \
  libclang-rt-14-dev console-setup-linux ansilove asciinema strace

.PHONY: all deps build test play fuzz bench clean

all: build

deps:
	@./tools/ensure-packages $(PACKAGES)

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLL_SANITIZE=ON -DLL_BENCH=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	@if [ -x tools/run-fuzz ]; then $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS); fi

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DLL_FUZZ=ON -DLL_SANITIZE=ON -DLL_BENCH=OFF >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./tools/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

play: build
	@./tools/play-demo $(BUILD)

bench: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	./tools/run-bench $(BUILD)

clean:
	rm -rf build
