# make play: build and start the game. make test: install test packages, build, run every test.
# make format: lay out the sources as .clang-format says.
BUILD ?= build
JOBS ?= $(shell nproc)

CLANG_FORMAT ?= clang-format-14

.PHONY: play build test deps bench format clean

play: build
	./$(BUILD)/dukalo

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) --target dukalo -j $(JOBS)

deps:
	sh tools/test-deps

# The whole suite twice: the release build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_TESTS=ON -DDUKALO_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUKALO_TESTS=ON -DDUKALO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DDUKALO_BENCH=ON
	cmake --build $(BUILD) --target dukalo_bench -j $(JOBS)
	./$(BUILD)/dukalo_bench

format:
	$(CLANG_FORMAT) -i $$(find src tests bench -name '*.cpp' -o -name '*.hpp')

clean:
	rm -rf $(BUILD) build-asan
