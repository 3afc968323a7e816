# The two commands of the README: `make run` and `make test`.
BUILD_DEBUG   ?= build
BUILD_RELEASE ?= build-release
JOBS          ?= $(shell nproc)

.PHONY: all deps run test fuzz bench build-release build-debug package package-test clean

all: build-release

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTH_BUILD_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

build-debug: deps
	cmake -S . -B $(BUILD_DEBUG) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTH_SANITIZE=ON -DTH_BUILD_BENCH=OFF
	cmake --build $(BUILD_DEBUG) -j $(JOBS)

run: build-release
	@bash scripts/run-program.sh $(BUILD_RELEASE)

test: build-debug
	bash scripts/check-format.sh
	bash scripts/check-layers.sh
	bash scripts/run-tests.sh $(BUILD_DEBUG)

# The damaged-file tests of every reader, with more cases (README).
FUZZ_SCALE ?= 20
FUZZ_SEED  ?= 0
fuzz: build-debug
	cd $(BUILD_DEBUG) && TOLLHAVEN_FUZZ_SCALE=$(FUZZ_SCALE) TOLLHAVEN_FUZZ_SEED=$(FUZZ_SEED) \
		ctest -R 'Readers/Damaged' -j$(JOBS) --timeout 7200 --output-on-failure

bench: build-release
	@bash scripts/run-bench.sh $(BUILD_RELEASE)

# The Debian package of the program, in dist/ (README), and its check: lintian, the dependencies, an unpacked
# installation started by a new user to its log-on.
package: build-release
	bash scripts/make-package.sh $(BUILD_RELEASE) dist

package-test: package
	bash scripts/test-package.sh "$$(ls -t dist/tollhaven_*.deb | head -n 1)"

clean:
	rm -rf $(BUILD_DEBUG) $(BUILD_RELEASE) dist
