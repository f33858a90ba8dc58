# The Orvalith: `make run` plays the demo, `make test` runs every test.
# Both install what is missing (Debian packages), configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

PACKAGES = cmake g++ make pkg-config libsdl1.2-compat-dev libmikmod-dev \
           libgtest-dev libbenchmark-dev openmpt123 sox ffmpeg

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build run test video asan tsan bench clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./TheOrvalith.exe

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole demo as TheOrvalith.mp4 (ffmpeg encodes it); VIDEO_LAYOUT=panel
# frames it with the handheld picture, ORVALITH_START/ORVALITH_END record a stretch.
VIDEO_LAYOUT ?= tv
video: build
	cd $(BUILD) && ORVALITH_VIDEO='$(CURDIR)/TheOrvalith.mp4' ORVALITH_VIDEO_LAYOUT='$(VIDEO_LAYOUT)' ./TheOrvalith.exe

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) -R 'DualCore|Coprocessor'

bench: build
	$(BUILD)/orvalith_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
