# Entry points: `make run` and `make test` set up everything they need.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: setup build run test test-cpp test-frontend test-service test-e2e bench

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVCC_AUTOMATION=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	@scripts/run.sh

test: build
	$(MAKE) --no-print-directory test-cpp test-frontend test-service test-e2e

test-cpp:
	ctest --test-dir $(BUILD_DIR) --output-on-failure

test-frontend:
	npm --prefix frontend test

test-service:
	npm --prefix service run typecheck
	npm --prefix service test

test-e2e:
	scripts/e2e.sh

bench: build
	scripts/bench.sh
