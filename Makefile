# make play   install what is missing, build, start the game (menu mode on data/)
# make test   install what is missing, build with sanitizers, run every test
# make bench  build optimised and run the benchmarks

JOBS ?= $(shell nproc)

.PHONY: play test build deps bench clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS) --target volley check_levels

play: build
	SDL12COMPAT_WINDOW_SCALING=$${SDL12COMPAT_WINDOW_SCALING:-3} ./build/volley -m data/

test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVOLLEY_SANITIZE=ON -DVOLLEY_WERROR=ON -DVOLLEY_BENCH=OFF >/dev/null
	cmake --build build-test -j $(JOBS)
	FUZZ_JOBS=$(JOBS) bash tests/fuzz/run.sh
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVOLLEY_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/volley_bench

clean:
	rm -rf build build-test build-bench build-fuzz
