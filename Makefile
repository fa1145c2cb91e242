# Two commands do everything on a fresh Debian 12 machine (as root, or through sudo):
#   make run    install what is missing, configure, build, start the launcher
#   make test   the same set-up, then the whole suite through ctest, then the
#               further suites of mk/*.mk (sanitizers, fuzzers, ...)

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
RUN_PROGRAM ?= korvapp
RUN_ARGS   ?=

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Debian packages the project needs to build, test and run.
PACKAGES := cmake make g++ pkg-config \
            qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 \
            libgl-dev libegl-dev libxkbcommon-dev \
            libsqlite3-dev libsodium-dev libpq-dev \
            qt6-tools-dev qt6-l10n-tools qt6-translations-l10n \
            googletest libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth xdg-utils fonts-dejavu-core python3 clang-format-14

.PHONY: run test deps configure build demo clean translations

# Each further test suite (a server it needs, a sanitizer build, the fuzzers, the
# package) lives in a fragment of its own in mk/: it adds its Debian packages to
# PACKAGES and the make target that runs it to TEST_STEPS. `make test` runs the
# ctest suite first, then every step in TEST_STEPS in turn.
TEST_STEPS :=
include $(sort $(wildcard mk/*.mk))

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Brings translations/*.ts up to date with the texts marked in the sources.
translations: configure
	cmake --build $(BUILD) --target korv_update_translations

# The demo installation korvapp uses when it is given none.
DEMO_HOME ?= $(BUILD)/demo

demo: build
	@if [ ! -f $(DEMO_HOME)/korvalin.ini ]; then \
	  echo "Creating the demo installation in $(DEMO_HOME)"; \
	  $(BUILD)/bin/korvadmin init $(DEMO_HOME) --demo; \
	fi

run: demo
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: starting $(RUN_PROGRAM) under a virtual X server (Xvfb)."; \
	  xvfb-run -a -s "-screen 0 1280x800x24" $(BUILD)/bin/$(RUN_PROGRAM) $(RUN_ARGS); \
	else \
	  $(BUILD)/bin/$(RUN_PROGRAM) $(RUN_ARGS); \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@for step in $(TEST_STEPS); do \
	  echo "== make $$step"; \
	  $(MAKE) --no-print-directory $$step || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(CLEAN_DIRS)
