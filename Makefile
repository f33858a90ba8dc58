# The Orvalith: `make run` plays the demo, `make test` runs every test.
# Both install what is missing (Debian packages), configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
ARM_BUILD  ?= build-arm
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs for in `make fuzz`.
FUZZ_TIME  ?= 60
FUZZ_TARGETS = parseconfig osd_spu compositor blitter module_reader settings
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# What the desktop program needs (make run, make video).
RUN_PACKAGES = cmake g++ make pkg-config libsdl1.2-compat-dev libmikmod-dev
VIDEO_PACKAGES = $(RUN_PACKAGES) ffmpeg
# What the tests and benchmarks need besides; g++-arm-linux-gnueabi: the tests
# check that the engine compiles for the handheld's 32-bit ARM; xvfb, xdotool:
# tests drive the program's window on a private X display.
TEST_PACKAGES = $(RUN_PACKAGES) libgtest-dev libbenchmark-dev openmpt123 sox ffmpeg g++-arm-linux-gnueabi \
                xvfb xdotool
PACKAGES = $(TEST_PACKAGES)
# libFuzzer comes with clang.
FUZZ_PACKAGES = clang

# For the handheld programs: the bare-metal ARM compiler with newlib and
# libstdc++, qemu to run ARM programs here, and dpkg-dev to unpack libmikmod's
# source (see mikmod-source).
GPE_PACKAGES = gcc-arm-none-eabi binutils-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib \
               qemu-user qemu-system-arm dpkg-dev
# libmikmod's source for the handheld and browser builds, fetched with a
# source list of our own (the machine's apt set-up is left as it is) and kept
# in $(MIKMOD).
MIKMOD_VERSION = 3.3.11.1
MIKMOD = build-src/libmikmod
MIKMOD_SRC = $(MIKMOD)/libmikmod-$(MIKMOD_VERSION)
MIKMOD_APT = -o Dir::Etc::SourceList=$(abspath $(MIKMOD))/sources.list -o Dir::Etc::SourceParts=/dev/null \
             -o Dir::State::Lists=$(abspath $(MIKMOD))/lists -o Dir::Cache=$(abspath $(MIKMOD))/cache \
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root

# For the browser program: emscripten (with its clang, binaryen and node),
# and for its tests Chromium driven through ChromeDriver by Selenium.
WEB_BUILD ?= build-web
WEB_PACKAGES = emscripten dpkg-dev
WEB_TEST_PACKAGES = $(WEB_PACKAGES) chromium chromium-driver python3-selenium
# Debian's emscripten runs its JavaScript tools with node and finds their
# modules (acorn) where Debian's node looks; a node from elsewhere is shown
# the same folder.
WEB_ENV = NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}
WEB_PORT ?= 8000

# What the desktop program is made from (a change in any of them rebuilds it).
PROGRAM_SOURCES = CMakeLists.txt Makefile cmake shell lowlevel coprocessor tools menu parts assets

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps run-deps test-deps gpe-deps fuzz-deps install-packages mikmod-source configure build gpe program run test \
        ci-check golden armcount device video web serve web-test asan tsan fuzz bench timing clean

all: build

# Package sets, each installed in one apt run (a new machine pays for one
# package index update). `make test` installs everything its tests use before
# the first configure, so what the configure finds never depends on the
# order in which packages arrived.
run-deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(RUN_PACKAGES)"

deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(PACKAGES)"

test-deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(TEST_PACKAGES) $(GPE_PACKAGES)"

fuzz-deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(PACKAGES) $(FUZZ_PACKAGES)"

# One dpkg query for the whole set; apt runs only when something is missing.
install-packages:
	@have=" $$(dpkg-query -W -f='$${db:Status-Abbrev}$${Package}\n' $(WANTED) 2>/dev/null | sed -n 's/^ii *//p' | tr '\n' ' ') "; \
	missing=""; for p in $(WANTED); do \
	  case "$$have" in *" $$p "*) ;; *) missing="$$missing $$p";; esac; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

gpe-deps:
	@$(MAKE) --no-print-directory install-packages WANTED="$(GPE_PACKAGES)"
	@$(MAKE) --no-print-directory mikmod-source

mikmod-source:
	@if [ ! -f $(MIKMOD_SRC)/include/mikmod.h ]; then \
	  echo "Fetching libmikmod's source into $(MIKMOD)"; \
	  rm -rf $(MIKMOD) && mkdir -p $(MIKMOD)/lists/partial $(MIKMOD)/cache/archives/partial && \
	  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
	    > $(MIKMOD)/sources.list && \
	  apt-get $(MIKMOD_APT) update -q && \
	  cd $(MIKMOD) && apt-get $(MIKMOD_APT) source -q libmikmod=$$(apt-cache $(MIKMOD_APT) showsrc libmikmod | \
	    sed -n 's/^Version: \($(MIKMOD_VERSION)-.*\)/\1/p' | head -n 1) && \
	  test -f libmikmod-$(MIKMOD_VERSION)/include/mikmod.h; \
	fi

# Configures $(BUILD) with the tests, every time: a few seconds, and a
# compiler or library installed since the last configure is found (a
# configure leaves a program it did not find unset, and looks again).
configure: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=ON --log-level=WARNING

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# build-arm/TheOrvalith.gpe (the handheld program: static, ARMv4T, the
# firmware's old ARM ABI), build-arm/TheOrvalith_sim.gpe (the same over the
# simulated controller) and the second core's program they carry
# (build-arm/arm940/arm940.bin). The asset generators run from the native build.
gpe: build gpe-deps
	@# A folder configured for another toolchain is configured anew.
	@if [ -f $(ARM_BUILD)/CMakeCache.txt ] && ! grep -q 'arm-gp2x.cmake' $(ARM_BUILD)/CMakeCache.txt; then \
	  rm -rf $(ARM_BUILD)/CMakeCache.txt $(ARM_BUILD)/CMakeFiles; fi
	cmake -S . -B $(ARM_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/arm-gp2x.cmake \
	  -DORV_MIKMOD_SOURCE=$(abspath $(MIKMOD_SRC)) -DORV_HOST_TOOLS=$(abspath $(BUILD))
	cmake --build $(ARM_BUILD) -j $(JOBS)

# Only the desktop program (make run, make video); the build is skipped at
# once when nothing it is made from changed since the program was built. The
# first configure of a folder leaves the tests out when GoogleTest is not
# installed yet; `make test` configures them in. Build output goes to
# $(BUILD)/run-build.log and is shown only when the build fails.
program:
	@[ -f $(BUILD)/CMakeCache.txt ] || { echo "Configuring $(BUILD)/"; mkdir -p $(BUILD); \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release --log-level=WARNING >$(BUILD)/configure.log 2>&1 || \
	  { cat $(BUILD)/configure.log; exit 1; }; }
	@if [ ! -x $(BUILD)/TheOrvalith.exe ] || [ -n "$$(find $(PROGRAM_SOURCES) -newer $(BUILD)/TheOrvalith.exe -print -quit 2>/dev/null)" ]; then \
	  [ -x $(BUILD)/TheOrvalith.exe ] || echo "Building TheOrvalith.exe (only the first time)"; \
	  cmake --build $(BUILD) -j $(JOBS) --target TheOrvalith >$(BUILD)/run-build.log 2>&1 || \
	    { cat $(BUILD)/run-build.log; echo "The build failed (log: $(BUILD)/run-build.log)"; exit 1; }; \
	  touch $(BUILD)/TheOrvalith.exe; \
	fi

# The program runs in the top folder with the user's environment as it is:
# every ORVALITH_* setting reaches it unchanged, relative paths in them are
# taken from here.
run: run-deps
	@$(MAKE) --no-print-directory program
	@$(abspath $(BUILD))/TheOrvalith.exe

test: build gpe
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# What CI runs: `make test` on a build folder that was configured while the
# cross compilers were out of sight (as on a machine that had not installed
# them yet), so a configure that keeps what it did not find fails here.
ci-check:
	tests/ci/stale_configure_check.sh $(BUILD)

# After an intended change of the picture: the desktop program's frames become
# the frame table (tests/golden/frames.txt) that the frame-net tests compare with.
golden: build
	cd $(BUILD) && ORVALITH_GOLDEN=write ./orvalith_tests --gtest_filter='Modes/FrameNet.*'
	@git diff --stat -- tests/golden/frames.txt 2>/dev/null || true

# The whole demo as TheOrvalith.mp4 (ffmpeg encodes it); VIDEO_LAYOUT=panel
# frames it with the handheld picture, ORVALITH_START/ORVALITH_END record a stretch.
# The file and the layout are only defaults: ORVALITH_VIDEO and
# ORVALITH_VIDEO_LAYOUT in the environment win.
VIDEO_LAYOUT ?= tv
video:
	@$(MAKE) --no-print-directory install-packages WANTED="$(VIDEO_PACKAGES)"
	@$(MAKE) --no-print-directory program
	ORVALITH_VIDEO="$${ORVALITH_VIDEO:-$(CURDIR)/TheOrvalith.mp4}" \
	  ORVALITH_VIDEO_LAYOUT="$${ORVALITH_VIDEO_LAYOUT:-$(VIDEO_LAYOUT)}" $(abspath $(BUILD))/TheOrvalith.exe

# The browser program: $(WEB_BUILD)/index.html with TheOrvalith.js and
# TheOrvalith.wasm (emscripten). The asset generators run from the native
# build, which is made first. The folder is configured once (again only when
# it was configured over another native build; the build itself configures
# it anew when a CMakeLists.txt changes), and the build is skipped at once
# when nothing the program is made from changed since the last one began.
WEB_STAMP = $(WEB_BUILD)/web-build.stamp
web: run-deps
	@$(MAKE) --no-print-directory install-packages WANTED="$(WEB_PACKAGES)"
	@$(MAKE) --no-print-directory mikmod-source program
	@grep -qx 'ORV_HOST_TOOLS:PATH=$(abspath $(BUILD))' $(WEB_BUILD)/CMakeCache.txt 2>/dev/null || { echo "Configuring $(WEB_BUILD)/"; \
	  rm -f $(WEB_STAMP); \
	  $(WEB_ENV) cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake \
	    -DORV_MIKMOD_SOURCE=$(abspath $(MIKMOD_SRC)) -DORV_HOST_TOOLS=$(abspath $(BUILD)) --log-level=WARNING; }
	@if [ -f $(WEB_STAMP) ] && [ -f $(WEB_BUILD)/index.html ] && [ -f $(WEB_BUILD)/TheOrvalith.js ] && \
	    [ -f $(WEB_BUILD)/TheOrvalith.wasm ] && [ -z "$$(find $(PROGRAM_SOURCES) -newer $(WEB_STAMP) -print -quit 2>/dev/null)" ]; then \
	  echo "$(WEB_BUILD)/ is up to date"; \
	else \
	  touch $(WEB_STAMP).new && echo "$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)" && \
	  $(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) && mv $(WEB_STAMP).new $(WEB_STAMP); \
	fi
	@ls -l $(WEB_BUILD)/index.html $(WEB_BUILD)/TheOrvalith.js $(WEB_BUILD)/TheOrvalith.wasm | awk '{print $$5, $$9}'

# A quick look: the page on http://localhost:$(WEB_PORT)/ (Ctrl-C ends it).
serve: web
	@echo "The Orvalith: http://localhost:$(WEB_PORT)/"
	cd $(WEB_BUILD) && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The browser program in headless Chromium: the page loads cleanly, its
# frames equal the desktop program's, keys and clicks reach the demo, the
# music's audio runs.
web-test: web
	@$(MAKE) --no-print-directory install-packages WANTED="$(WEB_TEST_PACKAGES)"
	/usr/bin/python3 tests/web/test_web.py --page $(WEB_BUILD) --desktop $(BUILD)/TheOrvalith.exe

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	# Leak checking stays on for our code; only the SDL compatibility library's own leaks are suppressed.
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	# The second core's thread, and SDL's audio thread playing the music.
	cd $(TSAN_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -R 'DualCore|Coprocessor|Sound'

# libFuzzer targets, built with clang in their own folder; each runs for
# FUZZ_TIME seconds from its corpus (kept in the build folder), its seeds and
# the regression inputs of tests/fuzz/, and stops at the first fault.
# (`make test` replays the seeds and regressions of every target.)
fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Release -DORV_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@cd $(FUZZ_BUILD) && mkdir -p artifacts && for t in $(FUZZ_TARGETS); do \
	  mkdir -p corpus/$$t; \
	  dict=""; [ -f $(CURDIR)/tests/fuzz/$$t.dict ] && dict="-dict=$(CURDIR)/tests/fuzz/$$t.dict"; \
	  seen="$(CURDIR)/tests/fuzz/seeds/$$t"; \
	  [ -d $(CURDIR)/tests/fuzz/regressions/$$t ] && seen="$$seen $(CURDIR)/tests/fuzz/regressions/$$t"; \
	  echo "== fuzz_$$t for $(FUZZ_TIME) s"; \
	  ./fuzz_$$t $$dict -max_total_time=$(FUZZ_TIME) -timeout=10 -report_slow_units=2 -print_final_stats=1 \
	    -artifact_prefix=$$PWD/artifacts/$$t- $$PWD/corpus/$$t $$seen || exit 1; \
	done

bench: build
	$(BUILD)/orvalith_bench

# The whole demo headless on the fixed clock in each display mode, timed.
timing: build
	bench/demo_timing.sh $(BUILD)/TheOrvalith.exe

# Instructions and cycles per frame of the handheld program under qemu-arm,
# counted by a TCG plugin of ours with a cost model of the handheld's cores
# (devtools/armcount): over the whole timeline in modes 0, 12 and 26, one line per
# part, mode and memory cost (low, high, high-nb), the second core, the
# start-up and the music. ARMCOUNT_GPE picks the program (its link map .map
# beside it), ARMCOUNT_ARGS passes the options (by default the ARMv4T model the
# handheld programs are built for; e.g. add --only Fract,Twister --mode 0).
ARMCOUNT_GPE ?= $(ARM_BUILD)/TheOrvalith_sim.gpe
ARMCOUNT_ARGS ?= --cpu ti925t
armcount: gpe
	@$(MAKE) --no-print-directory install-packages WANTED="python3 gcc"
	cc -O2 -shared -fPIC -fvisibility=hidden -Wall -Wextra -o $(ARM_BUILD)/armcount_plugin.so devtools/armcount/armcount_plugin.c
	python3 devtools/armcount/armcount.py --gpe $(ARMCOUNT_GPE) --plugin $(ARM_BUILD)/armcount_plugin.so $(ARMCOUNT_ARGS)

# The real handheld program on the model of the handheld (devtools/device):
# the whole demo in modes 0, 12 and 26, every frame of the table compared;
# one line per mode, "device MODE FRAMES-EQUAL FRAMES-COMPARED SECONDS".
device: gpe
	@$(BUILD)/orvalith_gp2x_tests --gtest_also_run_disabled_tests \
	  --gtest_filter='Modes/DeviceWholeDemo.*' >$(BUILD)/device.log 2>&1; status=$$?; \
	  grep '^device ' $(BUILD)/device.log; \
	  if [ $$status -ne 0 ]; then grep -B2 -A6 'Failure' $(BUILD)/device.log | head -n 60; exit 1; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(ARM_BUILD) $(WEB_BUILD) build-src
