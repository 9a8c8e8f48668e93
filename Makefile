# SPDX-License-Identifier: MIT
# make play       install what building and playing need, build, start the game
#                 (menu mode on data/)
# make test       install what the tests need, check format and lint, build with
#                 sanitizers, run every test, then make test-arm (what CI runs)
# make check      the quick loop: make format and make lint, build with
#                 sanitizers, run the unit suites and the playability bots
#                 (ctest -L unit)
# make test-arm   build for armel and arm64 and run the unit suites under qemu-user,
#                 then test the handheld port (volley.zip) on old and new userlands
# make format     clang-format in check mode over every C++ file of the project
# make lint       clang-tidy (.clang-tidy) over the game and the tools
# make bench      build optimised and run the benchmarks, then check that costs
#                 grow in a straight line with the sprites (bench/slopes.py)
# make web        build the browser version into build-web/ (Emscripten)
# make serve      build it and serve it on http://127.0.0.1:8000/
# make install    install the build of "make build" under PREFIX (default /usr/local)
# make uninstall  remove what "make install" installed
# make package    build the Debian package volley_VERSION_ARCH.deb here
# make port       build volley.zip here, the PortMaster port for ARM handhelds

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

# deps installs the play set: what building and playing need; deps-test the
# test set on top of it (scripts/install-deps.sh lists both).
.PHONY: play test test-arm check format lint build deps deps-test bench clean web serve install uninstall package \
	port

deps:
	@bash scripts/install-deps.sh play

deps-test:
	@bash scripts/install-deps.sh test

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS)

play: build
	./build/volley -m data/

# The sanitizer build that make test, make check and make lint share.
TEST_CONFIGURE = cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVOLLEY_SANITIZE=ON -DVOLLEY_WERROR=ON \
	-DVOLLEY_BENCH=OFF

# Every test: the unit suites and bots, the fuzzers, the browser test, the
# end-to-end scripts and the install and package tests (ctest labels unit,
# fuzz, web, e2e, install; docs/architecture.md says which to run when).
test: deps-test web format lint
	$(TEST_CONFIGURE) -DVOLLEY_FUZZ_TESTS=ON -DVOLLEY_WEB_TESTS=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-arm

# The unit suites on 32-bit (armel, ARMv5TE in ARM state) and 64-bit ARM
# under qemu-user, against Debian sysroots in build-sysroot/ (made once by
# scripts/make-sysroot.sh); no sanitizers there (scripts/test-arm.sh says why).
test-arm: deps-test
	JOBS=$(JOBS) bash scripts/test-arm.sh

# The layout and clang-tidy are checked here too (well under a minute), so that
# a change which passes the quick loop does not fail make test's first steps.
check: deps-test format lint
	$(TEST_CONFIGURE) >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS) -L unit

# Every C++ file the project owns; web/include/ holds a copy of a library
# header, kept as its authors wrote it.
CXX_FILES = $(shell find src tools tests bench web -path web/include -prune -o -path '*/node_modules' -prune \
	-o \( -name '*.cpp' -o -name '*.h' \) -print | sort)

format: deps-test
	@clang-format --dry-run --Werror $(CXX_FILES) && \
		echo "make format: $(words $(CXX_FILES)) files laid out as .clang-format says"

# clang-tidy reads the sanitizer build's compile commands (configuring is
# enough: nothing is generated).
lint: deps-test
	$(TEST_CONFIGURE) >/dev/null
	LINT_JOBS=$(JOBS) bash scripts/lint.sh build-test

# Debian's emscripten runs its JavaScript optimiser with the node on PATH,
# which does not look for Debian's own node modules by itself.
WEB_ENV = NODE_PATH=/usr/share/nodejs

web: deps-test
	$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DVOLLEY_WERROR=ON >/dev/null
	$(WEB_ENV) cmake --build build-web -j $(JOBS)

serve: web
	@echo "volley: open http://127.0.0.1:8000/ in a browser (Ctrl+C stops the server)"
	python3 -m http.server --bind 127.0.0.1 --directory build-web 8000

# cmake --install also takes DESTDIR from the environment.
install:
	cmake --install build --strip --prefix $(PREFIX)

uninstall:
	@test -f build/install_manifest.txt || { echo "nothing installed from build/"; exit 1; }
	xargs -d '\n' rm -f < build/install_manifest.txt
	@sed 's|/[^/]*$$||' build/install_manifest.txt | grep '/volley\(/\|$$\)' | sort -ru | \
		xargs -r -d '\n' rmdir --ignore-fail-on-non-empty

# Debian's build flags with all hardening; the installed paths are Debian's.
# ARCH=arm64 or ARCH=armhf cross-builds it against the bookworm sysroot
# (scripts/make-sysroot.sh), with its Depends read from the program and the
# sysroot (scripts/cross-depends.sh) in place of dpkg-shlibdeps.
ARCH ?=
PACKAGE_DIR = build-package$(if $(ARCH),-$(ARCH))
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: export DEB_HOST_ARCH = $(or $(ARCH),$(shell dpkg --print-architecture))
package: deps-test
	$(if $(filter-out arm64 armhf,$(ARCH)),$(error ARCH is arm64, armhf or unset))
	$(if $(ARCH),bash scripts/make-sysroot.sh $(ARCH))
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
		$(if $(ARCH),-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$(ARCH).cmake) \
		-DVOLLEY_TESTS=OFF -DVOLLEY_BENCH=OFF \
		-DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	$(if $(ARCH),cmake --build $(PACKAGE_DIR) -j $(JOBS) --target volley && \
		cmake -B $(PACKAGE_DIR) -DVOLLEY_DEB_DEPENDS="$$(bash scripts/cross-depends.sh $(PACKAGE_DIR)/volley \
			build-sysroot/$(ARCH) $$(dpkg-architecture -a$(ARCH) -qDEB_HOST_MULTIARCH 2>/dev/null))" >/dev/null)
	cmake --build $(PACKAGE_DIR) -j $(JOBS) --target package
	cp $(PACKAGE_DIR)/volley_*.deb .

# The handheld port: aarch64 and armhf builds for bullseye's userland and
# later, with their libraries (scripts/make-port.sh says which and why).
port: deps-test
	JOBS=$(JOBS) bash scripts/make-port.sh volley.zip

bench: deps-test
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVOLLEY_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/volley_bench
	python3 bench/slopes.py

clean:
	rm -rf build build-test build-bench build-fuzz build-web build-package build-armel build-arm64 \
		build-arm-cost build-sysroot build-port build-package-arm64 build-package-armhf
