# Lessonloom: build, test and play. Installs missing Debian packages when run
# as root; otherwise prints the apt-get line to run. Each build folder is
# configured by its preset in CMakePresets.json (release, sanitizer, fuzz,
# fuzz-coverage, bench), in the folder this Makefile names.
SHELL := /bin/bash
BUILD ?= build/release
ASAN_BUILD ?= build/asan
FUZZ_BUILD ?= build/fuzz
FUZZ_COVERAGE_BUILD ?= build/fuzz-coverage
WEB_BUILD ?= build/web
# Debian's Emscripten runs on the system's Node.js, which finds Debian's
# acorn only through NODE_PATH.
WEB_ENV := NODE_PATH=/usr/share/nodejs
FUZZ_SECONDS ?= 60
# Reproducible builds: every date a build writes (manual pages, the package's
# files) is the last commit's, so that two builds of one commit are alike.
SOURCE_DATE_EPOCH ?= $(shell git -C $(CURDIR) log -1 --format=%ct 2>/dev/null)
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

# What `make play` installs: the compiler, CMake and the libraries the
# programs link (loomer builds the tour). A library a program links goes
# here; a package only the tests, the docs, the package or the web page
# need goes to PACKAGES below.
PLAY_PACKAGES := cmake ninja-build g++ pkg-config libncurses-dev libvterm-dev libtomlplusplus-dev \
  libcmark-gfm-dev libcmark-gfm-extensions-dev libyaml-dev nlohmann-json3-dev libtermkey-dev libsdl2-dev libgd-dev libansilove-dev zlib1g-dev
# Everything else `make test` (and `make`, `make deb`) needs, with the above.
PACKAGES := $(PLAY_PACKAGES)
PACKAGES += clang libgtest-dev libbenchmark-dev \
  libclang-rt-14-dev llvm-14 console-setup-linux ansilove asciinema strace \
  xvfb x11-utils xdotool imagemagick matchbox-window-manager hyperfine
# Manual pages, the icon, the package and its checks, the completions' shells.
PACKAGES += scdoc librsvg2-bin gzip dpkg-dev lintian man-db desktop-file-utils shared-mime-info \
  libglib2.0-bin bash-completion zsh fish appstream
# The web page: Emscripten on the system's Node.js, and Chromium for its tests.
PACKAGES += emscripten node-acorn nodejs chromium
# Video recordings (MP4, WebM) through FFmpeg's libraries.
PACKAGES += libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
# PDF handouts through cairo.
PACKAGES += libcairo2-dev
# Only the tests: ffprobe reads the videos back, poppler the handouts.
PACKAGES += ffmpeg poppler-utils

.PHONY: all deps play-deps play-packages build web test play fuzz fuzz-coverage bench clean install deb package-test

all: build

deps:
	@./tools/ensure-packages $(PACKAGES)

play-deps:
	@./tools/ensure-packages --no-recommends $(PLAY_PACKAGES)

# The list make play installs, one a line.
play-packages:
	@printf '%s\n' $(PLAY_PACKAGES)

build: deps
	@cmake --preset release -B $(BUILD) -DLL_PLAY_ONLY=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The web page (player.html) in $(WEB_BUILD): the PC's font table from the
# native build, then the page with Emscripten.
web: build
	@mkdir -p $(WEB_BUILD)
	@$(BUILD)/src/pc_font_table $(WEB_BUILD)/pc_font.inc.new
	@cmake -E copy_if_different $(WEB_BUILD)/pc_font.inc.new $(WEB_BUILD)/pc_font.inc
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DLL_WEB_FONT_INC=$(abspath $(WEB_BUILD))/pc_font.inc >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The web page's tests run when Emscripten is there to build it.
WEB_TESTS = $(shell command -v emcmake >/dev/null && command -v chromium >/dev/null && echo ON || echo OFF)

test: deps
	cmake --preset release -B $(BUILD) -DLL_PLAY_ONLY=OFF -DLL_WEB_TESTS=$(WEB_TESTS) -DLL_WEB_BUILD_DIR=$(abspath $(WEB_BUILD)) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	@if [ "$(WEB_TESTS)" = ON ]; then $(MAKE) --no-print-directory web; fi
	cmake --preset sanitizer -B $(ASAN_BUILD) -DLL_WEB_BUILD_DIR=$(abspath $(WEB_BUILD)) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	./tools/package-test $(BUILD)
	./tools/play-test $(BUILD)
	@if [ -x tools/run-fuzz ]; then $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS); fi

fuzz: deps
	cmake --preset fuzz -B $(FUZZ_BUILD) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./tools/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# What the fuzz corpus (seeds and what make fuzz gathered) reaches of the
# frame reader, the frame loop and the rest: FUZZ_COVERAGE_BUILD/report.txt
# and html/index.html.
fuzz-coverage: deps
	cmake --preset fuzz-coverage -B $(FUZZ_COVERAGE_BUILD) >/dev/null
	cmake --build $(FUZZ_COVERAGE_BUILD) -j $(JOBS) --target read_frame_fuzz play_fuzz
	./tools/fuzz-coverage $(FUZZ_COVERAGE_BUILD) $(FUZZ_BUILD)

# Only the player, its modules and the tour (no tests, manual pages or icons).
play: play-deps
	@cmake --preset release -B $(BUILD) -DLL_PLAY_ONLY=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target lessonloom ll_tour
	@./tools/play-demo $(BUILD)

bench: deps
	cmake --preset bench -B $(BUILD) -DLL_PLAY_ONLY=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	./tools/run-bench $(BUILD)

# make install [PREFIX=/usr/local] [DESTDIR=staging folder]
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, in $(BUILD)/package/lessonloom_VERSION_ARCH.deb, with
# the web player page (built with Emscripten) for loomer export html.
deb: web
	cmake -B $(BUILD) -DLL_WEB_BUILD_DIR=$(abspath $(WEB_BUILD)) >/dev/null
	cd $(BUILD) && cpack -G DEB

# Installs into a staging folder and uses the installed copy; builds and
# checks the package. Everything stays inside $(BUILD).
package-test: web
	cmake -B $(BUILD) -DLL_WEB_BUILD_DIR=$(abspath $(WEB_BUILD)) >/dev/null
	./tools/package-test $(BUILD)

clean:
	rm -rf build
