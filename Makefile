# make play: build and start the game. make test: install test packages, build, run every test.
# make check: the native build and its own tests alone, for the quick loop of daily work.
# make web: the game as a static site in build-web/site; make web-serve: serve it on 127.0.0.1.
# make package: the Debian package, build-pkg/dukalo_<version>_<arch>.deb.
# make windows: cross-build the Windows program, build-win/dukalo.exe.
# make fuzz: every fuzz target for FUZZ_SECONDS each, FUZZ_JOBS at a time, in build-fuzz.
# make format: lay out the sources as .clang-format says.
# make release: the downloads of the commit, reproducibly, in dist/ (see the release block).
# make hall: the hall of fame's server, build/dukalo-hall; make hall-serve: it on 127.0.0.1
# with an SQLite file, serving the page pointed at it.
BUILD ?= build
PKG_BUILD ?= build-pkg
WIN_BUILD ?= build-win
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)
WEB_PORT ?= 8437
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 4
FUZZ_TARGETS = ansi_filter cp437 record_parse record_build screen_model line_input driver_check score_file whole_run \
  recorded_game
# The fuzz targets: clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer.
FUZZ_CONFIGURE = cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDUKALO_WERROR=ON -DDUKALO_FUZZ=ON
# Debian's emscripten finds its JavaScript modules (acorn) with a node of any origin.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
WIN_CONFIGURE = cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DDUKALO_WERROR=ON

# The installed game: Debian's hardening, and the score table in the user's data directory.
PACKAGE_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DDUKALO_WERROR=ON -DDUKALO_HARDENING=ON -DDUKALO_USER_DATA_DIR=ON

CLANG_FORMAT ?= clang-format-14

.PHONY: play build windows test check deps bench package format clean web web-site web-serve web-measure fuzz \
  hall hall-serve

play: build
	./$(BUILD)/dukalo

# Warnings stay warnings here, so that a newer compiler's new ones do not stop the game.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_WERROR=OFF
	cmake --build $(BUILD) --target dukalo -j $(JOBS)

windows:
	$(WIN_CONFIGURE)
	cmake --build $(WIN_BUILD) --target dukalo -j $(JOBS)

deps:
	sh tools/test-deps

hall:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_HALL=ON
	cmake --build $(BUILD) --target dukalo-hall -j $(JOBS)

# The server with its SQLite file in the build folder, and a copy of the page at its /
# whose configuration names the hall of the same address.
HALL_PORT ?= 8438
hall-serve: hall web
	rm -rf $(BUILD)/hall-site && cp -a $(WEB_BUILD)/site $(BUILD)/hall-site
	printf "export const HALL_ADDRESS = '/';\n" > $(BUILD)/hall-site/config.js
	./$(BUILD)/dukalo-hall --db $(BUILD)/hall.sqlite --port $(HALL_PORT) --site $(BUILD)/hall-site

web:
	sh tools/test-deps web
	$(MAKE) web-site

# The site alone, with what it needs installed.
web-site:
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DDUKALO_PLATFORM=web -DCMAKE_BUILD_TYPE=Release -DDUKALO_WERROR=ON
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	node web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

# The site's size, its time to the title screen and the tab's processor use while it waits.
web-measure:
	sh tools/test-deps measure
	$(MAKE) web-site
	node web/measure.mjs $(WEB_BUILD)/site

# The whole suite twice, in the release build and in one with AddressSanitizer and
# UndefinedBehaviorSanitizer; the Windows build's suite under wine, and the release
# build's tests of the Windows program against the Linux one, and of the web build's site
# in headless Chromium; then the package's tests. Warnings are errors in all of them.
test: deps
	$(WIN_CONFIGURE) -DDUKALO_TESTS=ON
	cmake --build $(WIN_BUILD) -j $(JOBS)
	$(MAKE) web-site
	$(MAKE) release-check
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_WERROR=ON -DDUKALO_TESTS=ON -DDUKALO_BENCH=ON -DDUKALO_HALL=ON \
	  -DDUKALO_WINDOWS_BUILD=$(abspath $(WIN_BUILD)) -DDUKALO_WEB_SITE=$(abspath $(WEB_BUILD))/site $(RELEASE_TESTS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUKALO_WERROR=ON -DDUKALO_TESTS=ON -DDUKALO_SANITIZE=ON \
	  -DDUKALO_HALL=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)
	$(FUZZ_CONFIGURE)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(PKG_BUILD) $(PACKAGE_OPTIONS) -DDUKALO_PACKAGE_TESTS=ON $(RELEASE_TESTS)
	cmake --build $(PKG_BUILD) -j $(JOBS)
	cd $(PKG_BUILD) && ctest --output-on-failure -j $(JOBS)

# The native build's tests without the other builds they can be pointed at (make test
# points them at the Windows build, the site and the release again).
check:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_WERROR=ON -DDUKALO_TESTS=ON -DDUKALO_HALL=ON \
	  -DDUKALO_WINDOWS_BUILD= -DDUKALO_WEB_SITE= -DDUKALO_RELEASE_DIST=
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_BENCH=ON
	cmake --build $(BUILD) --target dukalo_bench -j $(JOBS)
	./$(BUILD)/dukalo_bench

# Long runs: each target from the tree's corpus and what earlier runs found (kept in
# $(FUZZ_BUILD)/fuzz-corpus), its findings in $(FUZZ_BUILD)/fuzz-artifacts, its log and
# figures in $(FUZZ_BUILD)/fuzz-logs.
fuzz: deps
	$(FUZZ_CONFIGURE)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/fuzz-logs $(FUZZ_BUILD)/fuzz-artifacts
	cd $(FUZZ_BUILD) && printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(FUZZ_JOBS) -I '{}' sh -c \
	  'mkdir -p fuzz-corpus/{} && ./{}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2048 \
	    -print_final_stats=1 -artifact_prefix=$(abspath $(FUZZ_BUILD))/fuzz-artifacts/{}- \
	    $(abspath $(FUZZ_BUILD))/fuzz-corpus/{} $(abspath tests/fuzz/corpus)/{} >fuzz-logs/{}.log 2>&1; \
	    echo "{}: exit $$?, $$(grep -o "stat::number_of_executed_units: [0-9]*" fuzz-logs/{}.log)"'

# Needs dpkg-dev (dpkg-shlibdeps) besides the compiler and CMake.
package:
	cmake -S . -B $(PKG_BUILD) $(PACKAGE_OPTIONS)
	cmake --build $(PKG_BUILD) --target dukalo documents -j $(JOBS)
	cd $(PKG_BUILD) && cpack -G DEB

format:
	$(CLANG_FORMAT) -i $$(find src tests bench server -name '*.cpp' -o -name '*.hpp')

clean:
	-[ -d $(WIN_BUILD) ] && tools/wine-run $(abspath $(WIN_BUILD))/wineprefix -k
	rm -rf $(BUILD) build-asan $(WIN_BUILD) $(PKG_BUILD) $(WEB_BUILD) $(FUZZ_BUILD) $(RELEASE_CLEAN)

# ---- Release -----------------------------------------------------------------------
# make release: dist/ with the source tarball, the Debian package, the static Linux
# binary, the Windows zip, the web site's zip and SHA256SUMS, all built from the
# commit's source tarball (uncommitted changes are left out) so that any clone of the
# commit gives the same bytes (tools/release).
# make release-check: make release, then the same from a second clone of the commit in
# another folder (a whole rebuild), whose SHA256SUMS must be the same. make test runs it
# and then, in the release build and the package build, the tests of each download
# unpacked (tests/release/, and the wine, browser and package tests pointed at them).
# A release is of a commit: in a tree without its git history (the source tarball)
# make test leaves it out.
DIST = dist
RELEASE_TWIN = build-release-twin
RELEASE_CLEAN = build-release $(RELEASE_TWIN) $(DIST)
IN_GIT := $(filter $(CURDIR),$(shell git rev-parse --show-toplevel 2>/dev/null))
RELEASE_TESTS = $(if $(IN_GIT),-DDUKALO_RELEASE_DIST=$(abspath $(DIST)),-DDUKALO_RELEASE_DIST=)

.PHONY: release release-check

ifeq ($(IN_GIT),)
release release-check:
	@echo "$@: not a git checkout, and a release is made of a commit: left out"
else
release:
	[ -d web/node_modules ] || sh tools/test-deps web
	JOBS=$(JOBS) DIST=$(abspath $(DIST)) sh tools/release

release-check: release
	rm -rf $(RELEASE_TWIN)
	git clone -q --no-checkout . $(RELEASE_TWIN)/dukalo
	git -C $(RELEASE_TWIN)/dukalo checkout -q --detach $$(git rev-parse HEAD)
	cp -a web/node_modules $(RELEASE_TWIN)/dukalo/web/
	cd $(RELEASE_TWIN)/dukalo && JOBS=$(JOBS) sh tools/release >/dev/null
	cmp $(DIST)/SHA256SUMS $(RELEASE_TWIN)/dukalo/dist/SHA256SUMS
	@echo "release-check: a second clone's build gives the same files:" && cat $(DIST)/SHA256SUMS
endif
