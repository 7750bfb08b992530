# `make test` and `make run` set up a fresh Debian 12 machine, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libutf8proc-dev libre2-dev libssl-dev libcurl4-openssl-dev \
	qt6-base-dev qt6-svg-dev libgl-dev \
	xvfb xauth xdotool procps fonts-dejavu-core \
	xdg-utils fonts-wqy-microhei fonts-noto-color-emoji

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build program test run clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, without the tests and benchmarks.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target korvix

# The project's own test run (and CI, which runs it) treats compiler warnings as errors.
test: configure
	@grep -q '^KORVIX_WERROR:BOOL=ON$$' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DKORVIX_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# korvix is a desktop program: without a display there is nothing to show it on, so this looks
# for one before installing or building anything.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "korvix needs a desktop session, and this shell has none (DISPLAY and WAYLAND_DISPLAY are unset)."; \
	  echo "Run 'make run' from a terminal of your desktop."; \
	  echo "To try it without one, build it with 'make program' and start it on a virtual display:"; \
	  echo "  xvfb-run -a -s '-screen 0 1600x1000x24' env QT_QPA_PLATFORM=xcb $(BUILD)/src/ui/korvix"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory program
	$(BUILD)/src/ui/korvix

clean:
	rm -rf $(BUILD)
