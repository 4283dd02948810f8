# The two commands of the project:
#   make run   builds the interpreter (nothing of the tests) and runs the bundled example
#   make test  builds everything, the tests' own programs too, and runs every test
# and for users:
#   make install [PREFIX=/usr/local] [DESTDIR=...]   make uninstall (same PREFIX)
#   make package                                     builds a Debian package
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# ZARVEX_WERROR=ON turns warnings into errors (CI does; for developers).
ZARVEX_WERROR ?= OFF

.PHONY: all build run test test-native test-sanitize fuzz clean install uninstall package

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DZARVEX_WERROR=$(ZARVEX_WERROR)

build: $(BUILD)/CMakeCache.txt
ifneq ($(filter command line environment,$(origin ZARVEX_WERROR)),)
	cmake -S . -B $(BUILD) -DZARVEX_WERROR=$(ZARVEX_WERROR) >/dev/null
endif
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/zarvex examples/tour.zvx

# The interpreter and what is installed with it are the default target; the
# programs only the tests use are zarvex_tests.
test: build
	cmake --build $(BUILD) -j $(JOBS) --target zarvex_tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same with every loop and word compiled to native code before it
# runs, and with the native tier off (the interpreter alone).
test-native: build
	cd $(BUILD) && ZARVEX_NATIVE=all ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ZARVEX_NATIVE=0 ctest --output-on-failure -j $(JOBS)

# The binary, the man page, the manual, the examples and the editor files;
# the list of what went where is kept for uninstall (packaging/install.sh).
install: build
	DESTDIR="$(DESTDIR)" sh packaging/install.sh install "$(BUILD)" "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" sh packaging/install.sh uninstall "$(PREFIX)"

# A .deb for /usr, written to $(BUILD)/ (needs dpkg-deb; dpkg-shlibdeps
# fills in the library dependencies where it is installed).
package: build
	cd $(BUILD) && cpack -G DEB

# The whole test suite under AddressSanitizer (leak detection on) and
# UndefinedBehaviorSanitizer, then a short fuzz run when clang is there.
SANITIZE_FUZZ_SECONDS ?= 25
test-sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEX_SANITIZE=ON -DZARVEX_WERROR=ON
	cmake --build build-sanitize -j $(JOBS) --target all zarvex_tests
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ZARVEX_NATIVE=all ctest --output-on-failure -j $(JOBS)
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(SANITIZE_FUZZ_SECONDS); \
	else echo "clang++ not found: the short fuzz run of test-sanitize is skipped"; fi

# Fuzzes the whole pipeline (programs with includes, and the interactive
# mode's entries; see tests/fuzz/fuzz_target.cpp) for FUZZ_SECONDS
# (default 60), starting from the corpus in tests/fuzz/corpus and the test
# programs, with a dictionary of the language's words; findings land in
# build-fuzz/findings. FUZZ_ARGS adds libFuzzer's options: for example
# FUZZ_ARGS="-jobs=4 -workers=4" runs four fuzzing processes at once, each
# for FUZZ_SECONDS, with their logs in build-fuzz/fuzz-N.log.
FUZZ_SECONDS ?= 60
FUZZ_ARGS ?=
fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVEX_FUZZ=ON -DZARVEX_WERROR=ON -DBUILD_TESTING=OFF
	cmake --build build-fuzz -j $(JOBS) --target zarvex_fuzz zarvex
	mkdir -p build-fuzz/corpus build-fuzz/findings
	python3 tests/fuzz/make_seeds.py tests build-fuzz/seeds
	{ cat tests/fuzz/syntax.dict; ASAN_OPTIONS=detect_leaks=0 build-fuzz/zarvex --words | sed 's/.*/" & "/'; } > build-fuzz/zarvex.dict
	cd build-fuzz && ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 $(CURDIR)/build-fuzz/zarvex_fuzz $(FUZZ_ARGS) \
	    $(CURDIR)/build-fuzz/corpus $(CURDIR)/tests/fuzz/corpus $(CURDIR)/build-fuzz/seeds \
	    -dict=$(CURDIR)/build-fuzz/zarvex.dict -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(CURDIR)/build-fuzz/findings/ -max_len=4096 -timeout=10 -rss_limit_mb=4096 -close_fd_mask=3 -print_final_stats=1

clean:
	rm -rf $(BUILD)

# Builds the interpreter and runs the benchmark suite against the peer
# interpreters (bench/README.md); options go in BENCH_ARGS, for example
# make bench BENCH_ARGS="--quick" or BENCH_ARGS="-k fib --langs zarvex,c".
.PHONY: bench
bench: build
	./bench/run --zarvex ./$(BUILD)/zarvex $(BENCH_ARGS)

# The playground: the interpreter built to WebAssembly with emscripten and
# the page around it, a folder of static files in $(BUILD)/playground
# (serve it with: python3 -m http.server -d $(BUILD)/playground).
PLAYGROUND_BUILD ?= $(BUILD)-wasm
.PHONY: playground
playground:
	@command -v emcc >/dev/null 2>&1 || { echo "make playground needs emscripten's emcc: install it with  apt-get install emscripten  (Debian)"; exit 1; }
	@test -f $(PLAYGROUND_BUILD)/CMakeCache.txt || NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(PLAYGROUND_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZARVEX_READLINE=OFF -DZARVEX_WERROR=$(ZARVEX_WERROR)
	NODE_PATH=/usr/share/nodejs cmake --build $(PLAYGROUND_BUILD) -j $(JOBS) --target zarvex
	python3 playground/build.py . $(PLAYGROUND_BUILD) $(BUILD)/playground
