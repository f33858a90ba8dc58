# The Orvalith: `make run` plays the demo, `make test` runs every test.
# Both install what is missing (Debian packages), configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
ARM_BUILD  ?= build-arm
# The ARM Linux cross compiler. Debian's (the current ARM EABI) by default;
# for the handheld's original firmware (older ABI) pass a handheld
# toolchain's prefix, e.g. make gpe ARM_PREFIX=arm-open2x-linux-
ARM_PREFIX ?= arm-linux-gnueabi-
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs for in `make fuzz`.
FUZZ_TIME  ?= 60
FUZZ_TARGETS = parseconfig osd_spu compositor blitter module_reader
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# g++-arm-linux-gnueabi: the tests check that the engine compiles for the handheld's 32-bit ARM.
# xvfb, xdotool: tests drive the program's window on a private X display.
PACKAGES = cmake g++ make pkg-config libsdl1.2-compat-dev libmikmod-dev \
           libgtest-dev libbenchmark-dev openmpt123 sox ffmpeg g++-arm-linux-gnueabi \
           xvfb xdotool
# libFuzzer comes with clang.
FUZZ_PACKAGES = clang

# For the handheld programs: the ARM Linux and bare-metal ARM compilers, qemu
# to run ARM programs here, and libmikmod for ARM (Debian's armel package,
# unpacked into $(ARM_SYSROOT); not installed).
GPE_PACKAGES = gcc-arm-linux-gnueabi g++-arm-linux-gnueabi gcc-arm-none-eabi libnewlib-arm-none-eabi \
               qemu-user qemu-system-arm
ARM_SYSROOT = $(ARM_BUILD)/sysroot
ARM_MIKMOD = $(ARM_SYSROOT)/usr/lib/arm-linux-gnueabi/libmikmod.a

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps gpe-deps fuzz-deps install-packages build gpe run test video asan tsan fuzz bench timing clean

all: build

deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(PACKAGES)"

fuzz-deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(PACKAGES) $(FUZZ_PACKAGES)"

install-packages:
	@missing=""; for p in $(WANTED); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

gpe-deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(GPE_PACKAGES)"
	@if [ ! -f $(ARM_MIKMOD) ]; then \
	  dpkg --print-foreign-architectures | grep -qx armel || \
	    { $(SUDO) dpkg --add-architecture armel && $(SUDO) apt-get update -q; }; \
	  mkdir -p $(ARM_SYSROOT)/debs && cd $(ARM_SYSROOT)/debs && rm -f libmikmod-dev_*.deb && \
	  { apt-get download libmikmod-dev:armel || { $(SUDO) apt-get update -q && apt-get download libmikmod-dev:armel; }; } && \
	  dpkg-deb -x libmikmod-dev_*_armel.deb ..; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# build-arm/TheOrvalith.gpe (the handheld program, static, ARM Linux),
# build-arm/TheOrvalith_sim.gpe (the same over the simulated controller) and
# the second core's program they carry (build-arm/arm940/arm940.bin).
# The asset generators run from the native build.
gpe: build gpe-deps
	cmake -S . -B $(ARM_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake \
	  -DORV_ARM_PREFIX=$(ARM_PREFIX) -DORV_ARM_SYSROOT=$(abspath $(ARM_SYSROOT)) -DORV_HOST_TOOLS=$(abspath $(BUILD))
	cmake --build $(ARM_BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./TheOrvalith.exe

test: build gpe
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole demo as TheOrvalith.mp4 (ffmpeg encodes it); VIDEO_LAYOUT=panel
# frames it with the handheld picture, ORVALITH_START/ORVALITH_END record a stretch.
VIDEO_LAYOUT ?= tv
video: build
	cd $(BUILD) && ORVALITH_VIDEO='$(CURDIR)/TheOrvalith.mp4' ORVALITH_VIDEO_LAYOUT='$(VIDEO_LAYOUT)' ./TheOrvalith.exe

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	# Leak checking stays on for our code; only the SDL compatibility library's own leaks are suppressed.
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -R 'DualCore|Coprocessor'

# libFuzzer targets, built with clang in their own folder; each runs for
# FUZZ_TIME seconds from its corpus (kept in the build folder) and the
# regression inputs of tests/fuzz/regressions, and stops at the first fault.
fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@cd $(FUZZ_BUILD) && mkdir -p artifacts && for t in $(FUZZ_TARGETS); do \
	  mkdir -p corpus/$$t; \
	  dict=""; [ -f $(CURDIR)/tests/fuzz/$$t.dict ] && dict="-dict=$(CURDIR)/tests/fuzz/$$t.dict"; \
	  seen=""; [ -d $(CURDIR)/tests/fuzz/regressions/$$t ] && seen="$(CURDIR)/tests/fuzz/regressions/$$t"; \
	  echo "== fuzz_$$t for $(FUZZ_TIME) s"; \
	  ./fuzz_$$t $$dict -max_total_time=$(FUZZ_TIME) -timeout=10 -report_slow_units=2 -print_final_stats=1 \
	    -artifact_prefix=$$PWD/artifacts/$$t- $$PWD/corpus/$$t $$seen || exit 1; \
	done

bench: build
	$(BUILD)/orvalith_bench

# The whole demo headless on the fixed clock in each display mode, timed.
timing: build
	bench/demo_timing.sh $(BUILD)/TheOrvalith.exe

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(ARM_BUILD)
