# The whole ctest suite twice more: once under AddressSanitizer with
# UndefinedBehaviorSanitizer (leaks reported too), once under ThreadSanitizer.
# Every test program runs in both; a report stops the program and fails the
# step. The trees are built at -O1, which keeps the sanitized programs
# quick enough for a two-core machine: the ASan tree with clang, the TSan
# tree with gcc, whose ThreadSanitizer runtime copes with the tests that
# start programs (clang 14's stops in its own check when a threaded test
# forks).
#
#   make asan   build $(ASAN_BUILD), run every test under ASan + UBSan
#   make tsan   build $(TSAN_BUILD), run every test under TSan
#
# Suppressions are for Qt and the C library only, which are not built with
# the sanitizers; each says why in tests/*.supp.

ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
ASAN_CC  ?= clang-14
ASAN_CXX ?= clang++-14

PACKAGES += clang-14 libclang-rt-14-dev

ASAN_CONFIGURE = -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=$(ASAN_CC) -DCMAKE_CXX_COMPILER=$(ASAN_CXX) \
  "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1"

TSAN_CONFIGURE = -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1"

ASAN_ENV = ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 abort_on_error=1 strict_string_checks=1" \
  UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"

TSAN_ENV = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp"

.PHONY: asan tsan

asan: deps
	cmake -S . -B $(ASAN_BUILD) $(ASAN_CONFIGURE) "-DKORVALIN_SANITIZE=address;undefined"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(TSAN_CONFIGURE) -DKORVALIN_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS)

TEST_STEPS += asan tsan
CLEAN_DIRS += $(ASAN_BUILD) $(TSAN_BUILD)
