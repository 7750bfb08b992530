# `make test` and `make run` set up a fresh Debian 12 machine, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libutf8proc-dev libre2-dev libssl-dev libcurl4-openssl-dev \
	qt6-base-dev qt6-svg-dev libgl-dev \
	xvfb xauth xdotool procps fonts-dejavu-core \
	xdg-utils fonts-wqy-microhei fonts-noto-color-emoji librsvg2-bin

# The Windows build (everything below the Qt layers, cross-compiled with MinGW-w64, its tests run
# under Wine): the compilers, Wine, GoogleTest's source, what building utf8proc and RE2 from
# Debian's source packages takes (dpkg-source, RE2's table generators and the Unicode data), and
# the locale sources for the test of the system's error texts in Russian.
WINDOWS_BUILD ?= $(BUILD)-windows
WINDOWS_PACKAGES := cmake ninja-build pkg-config make \
	g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 \
	googletest dpkg-dev perl python3 python3-six unicode-data locales

# The Windows program (korvix.exe and a folder to unpack and run): besides the above, Qt's host
# tools for building Qt for MinGW from Debian's source, rsvg-convert for the icons, zip; a window
# manager and screenshots for its test under Wine.
WINDOWS_PROGRAM_PACKAGES := $(WINDOWS_PACKAGES) qt6-base-dev-tools librsvg2-bin zip \
	xvfb xauth xdotool openbox imagemagick

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# A path for the shell, in single quotes: the clone's own path may hold a space, a quote or a $.
shq = '$(subst ','\'',$(1))'

# Wine names files in the character set of the locale, and the Windows tests make files with names
# such as "Jörg ✓" that a shell without a UTF-8 locale (the C locale is ASCII) cannot give them.
ifneq ($(shell locale charmap 2>/dev/null),UTF-8)
test test-windows: export LC_ALL := C.UTF-8
endif

.PHONY: deps deps-windows deps-windows-program configure build program test test-windows windows run clean

# Installs the Debian packages of the list that are missing.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES))

deps-windows-program:
	$(call install_missing,$(WINDOWS_PROGRAM_PACKAGES))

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
	@$(MAKE) --no-print-directory test-windows

# The Windows build and its tests under Wine. Its libraries (GoogleTest, utf8proc, RE2) are built
# once into $(WINDOWS_BUILD)/deps and kept while that folder is there. The Windows program and its
# test under Wine follow where Qt for MinGW is cached or KORVIX_QT_ARCHIVE names a prebuilt one;
# that test's panes run the stand-in shell of the Windows build.
test-windows: deps-windows
	tools/windows/deps.sh $(WINDOWS_BUILD)/deps $(JOBS)
	@[ -f $(WINDOWS_BUILD)/build.ninja ] || cmake -S . -B $(WINDOWS_BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(call shq,$(CURDIR)/cmake/mingw-w64-x86_64.cmake) \
	  -DKORVIX_WINDOWS_DEPS=$(call shq,$(abspath $(WINDOWS_BUILD))/deps/prefix) -DKORVIX_WERROR=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	@# Wine's own processes of the tests' prefix end with the run: on a busy machine one now and
	@# then stays for good.
	cd $(WINDOWS_BUILD) && { ctest --output-on-failure -j $(JOBS); status=$$?; \
	  WINEPREFIX=$$PWD/wine /usr/lib/wine/wineserver -k 2>/dev/null; exit $$status; }
	@if [ -n "$$KORVIX_QT_ARCHIVE" ] || [ -f "$$(tools/windows/build-qt.sh --prefix)/.korvix-qt-complete" ]; then \
	  $(MAKE) --no-print-directory windows && \
	  KORVIX_E2E_RUNS=$(call shq,$(abspath $(WINDOWS_BUILD)-program)/e2e runs 'ö' $$x) \
	  tests/e2e/windows_program_e2e.sh $(WINDOWS_BUILD)-program/dist/korvix-*-windows-x86_64/korvix.exe \
	    $(WINDOWS_BUILD)/tests/korvix_stand_in_shell.exe; \
	else \
	  echo "Windows program: skipped, no Qt for MinGW in $$(tools/windows/build-qt.sh --prefix) ('make windows' builds it; KORVIX_QT_ARCHIVE names a prebuilt one)"; \
	fi

# korvix.exe for Windows x86-64 and a folder to unpack and run, with its zip, in
# $(WINDOWS_BUILD)-program/dist. Qt for MinGW is built from Debian's source once, into
# ~/.cache/korvix (KORVIX_CACHE; build-cache/korvix here when HOME names no folder), and reused
# while it is there; KORVIX_QT_ARCHIVE names a prebuilt one to unpack there instead, which
# tools/windows/build-qt.sh checks against its pinned digest.
windows: deps-windows-program
	tools/windows/build-program.sh $(WINDOWS_BUILD)-program $(WINDOWS_BUILD)/deps $(JOBS)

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
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(WINDOWS_BUILD)-program
