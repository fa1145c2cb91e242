# The whole ctest suite twice more: once under AddressSanitizer with
# UndefinedBehaviorSanitizer (leaks reported too), once under ThreadSanitizer.
# Every test program runs in both; a report stops the program and fails the
# step. Both trees are built with clang at -O1, which keeps the sanitized
# programs quick enough for a two-core machine.
#
#   make asan   build $(ASAN_BUILD), run every test under ASan + UBSan
#   make tsan   build $(TSAN_BUILD), run every test under TSan
#
# Suppressions are for Qt and the C library only, which are not built with
# the sanitizers; each says why in tests/*.supp.

ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
SANITIZER_CC  ?= clang-14
SANITIZER_CXX ?= clang++-14

PACKAGES += clang-14 libclang-rt-14-dev

SANITIZER_CONFIGURE = -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=$(SANITIZER_CC) -DCMAKE_CXX_COMPILER=$(SANITIZER_CXX) \
  "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1"

ASAN_ENV = ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 abort_on_error=1 strict_string_checks=1" \
  UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"

TSAN_ENV = TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp"

.PHONY: asan tsan

asan: deps
	cmake -S . -B $(ASAN_BUILD) $(SANITIZER_CONFIGURE) "-DKORVALIN_SANITIZE=address;undefined"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(SANITIZER_CONFIGURE) -DKORVALIN_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS)

TEST_STEPS += asan tsan
CLEAN_DIRS += $(ASAN_BUILD) $(TSAN_BUILD)
