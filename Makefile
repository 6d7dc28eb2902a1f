# make play: build and start the game. make test: install test packages, build, run every test.
# make windows: cross-build the Windows program, build-win/dukalo.exe.
BUILD ?= build
WIN_BUILD ?= build-win
JOBS ?= $(shell nproc)
WIN_CONFIGURE = cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release

.PHONY: play build windows test deps bench clean

play: build
	./$(BUILD)/dukalo

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target dukalo -j $(JOBS)

windows:
	$(WIN_CONFIGURE)
	cmake --build $(WIN_BUILD) --target dukalo -j $(JOBS)

deps:
	sh tools/test-deps

# The whole suite twice: the release build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer; the Windows build's suite under wine, and the release
# build's tests of the Windows program against the Linux one.
test: deps
	$(WIN_CONFIGURE) -DDUKALO_TESTS=ON
	cmake --build $(WIN_BUILD) -j $(JOBS)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_TESTS=ON -DDUKALO_BENCH=ON \
	  -DDUKALO_WINDOWS_BUILD=$(abspath $(WIN_BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUKALO_TESTS=ON -DDUKALO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_BENCH=ON
	cmake --build $(BUILD) --target dukalo_bench -j $(JOBS)
	./$(BUILD)/dukalo_bench

clean:
	-[ -d $(WIN_BUILD) ] && tools/wine-run $(abspath $(WIN_BUILD))/wineprefix -k
	rm -rf $(BUILD) build-asan $(WIN_BUILD)
