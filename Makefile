# make play: build and start the game. make test: install test packages, build, run every test.
# make web: the game as a static site in build-web/site; make web-serve: serve it on 127.0.0.1.
BUILD ?= build
WEB_BUILD ?= build-web
JOBS ?= $(shell nproc)
WEB_PORT ?= 8437
# Debian's emscripten finds its JavaScript modules (acorn) with a node of any origin.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs

.PHONY: play build test deps bench clean web web-serve web-measure

play: build
	./$(BUILD)/dukalo

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target dukalo -j $(JOBS)

deps:
	sh tools/test-deps

web:
	sh tools/test-deps web
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DDUKALO_PLATFORM=web -DCMAKE_BUILD_TYPE=Release
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	node web/serve.mjs $(WEB_BUILD)/site $(WEB_PORT)

# The site's size, its time to the title screen and the tab's processor use while it waits.
web-measure: web
	node web/measure.mjs $(WEB_BUILD)/site

# The whole suite twice: the release build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer. The release build's run includes the browser tests of the
# web build.
test: deps
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DDUKALO_PLATFORM=web -DCMAKE_BUILD_TYPE=Release
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_TESTS=ON -DDUKALO_BENCH=ON \
	  -DDUKALO_WEB_SITE=$(CURDIR)/$(WEB_BUILD)/site
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUKALO_TESTS=ON -DDUKALO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_BENCH=ON
	cmake --build $(BUILD) --target dukalo_bench -j $(JOBS)
	./$(BUILD)/dukalo_bench

clean:
	rm -rf $(BUILD) build-asan $(WEB_BUILD)
