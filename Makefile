# Entry points: `make run` and `make test` set up everything they need.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=
RELEASE_DIR ?= build-release

.PHONY: setup build build-for-run run test test-circles test-cpp test-frontend test-service test-e2e bench package test-package

setup:
	@scripts/setup.sh

CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVCC_AUTOMATION=ON $(CMAKE_FLAGS)

# Everything, the test programs included.
build: setup
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Only what `make run` runs: the program with its page, and the service's packages.
build-for-run:
	@scripts/setup.sh run
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) --target veltrane-chess-coach -j$(JOBS)

run: build-for-run
	@scripts/run.sh

test: build
	$(MAKE) --no-print-directory test-circles test-cpp test-frontend test-service test-e2e

test-circles:
	scripts/check-circles.sh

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

# The Release build (automation off; settings from CMAKE_FLAGS) and its Debian
# package in $(RELEASE_DIR). Tests are not built for it.
package: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DVCC_AUTOMATION=OFF \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON $(CMAKE_FLAGS)
	cmake --build $(RELEASE_DIR) --target veltrane-chess-coach -j$(JOBS)
	cd $(RELEASE_DIR) && cpack -G DEB

# Installs that package on this machine, checks it and removes it (needs root or sudo).
test-package:
	RELEASE_DIR=$(RELEASE_DIR) scripts/package-test.sh
