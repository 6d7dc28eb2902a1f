# make play: build and start the game. make test: install test packages, build, run every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: play build test deps bench clean

play: build
	./$(BUILD)/dukalo

# Warnings stay warnings here, so that a newer compiler's new ones do not stop the game.
build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_WERROR=OFF
	cmake --build $(BUILD) --target dukalo -j $(JOBS)

deps:
	sh tools/test-deps

# The whole suite twice: the release build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer; warnings are errors in both.
test: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_WERROR=ON -DDUKALO_TESTS=ON -DDUKALO_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUKALO_WERROR=ON -DDUKALO_TESTS=ON -DDUKALO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_BENCH=ON
	cmake --build $(BUILD) --target dukalo_bench -j $(JOBS)
	./$(BUILD)/dukalo_bench

clean:
	rm -rf $(BUILD) build-asan
