# The fuzz programs of fuzz/ (libFuzzer, with ASan + UBSan), each run for
# FUZZ_RUNS inputs from its seed corpus with the fixed FUZZ_SEED, so that two
# runs of the step on the same tree try the same inputs and a test run never
# passes or fails by chance; FUZZ_SECONDS caps each program on a slow machine.
# A crash or a failed property fails the step; the input is left in
# $(FUZZ_BUILD)/crashes/NAME/ and belongs, once fixed, in fuzz/regressions/NAME/,
# which the ordinary test suite replays.
#
#   make fuzz                                         the bounded run of make test
#   make fuzz FUZZ_SEED=0 FUZZ_RUNS=-1 FUZZ_SECONDS=600   a search by hand, a new seed each time

FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS    ?= 200000
FUZZ_SEED    ?= 1
FUZZ_CC      ?= clang-14
FUZZ_CXX     ?= clang++-14
FUZZ_TARGETS = $(patsubst fuzz/fuzz_%.cpp,%,$(wildcard fuzz/fuzz_*.cpp))

PACKAGES += clang-14 libclang-rt-14-dev

.PHONY: fuzz

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=$(FUZZ_CC) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
	  "-DKORVALIN_SANITIZE=address;undefined" -DKORVALIN_FUZZ=ON -DKORVALIN_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target korv_fuzzers
	@set -e; for name in $(FUZZ_TARGETS); do \
	  work=$(FUZZ_BUILD)/corpus/$$name; crashes=$(FUZZ_BUILD)/crashes/$$name; \
	  mkdir -p $$work $$crashes; \
	  echo "== fuzz $$name: $(FUZZ_RUNS) inputs, seed $(FUZZ_SEED)"; \
	  ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 abort_on_error=1" \
	  UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" QT_QPA_PLATFORM=offscreen \
	    $(FUZZ_BUILD)/bin/fuzz_$$name -seed=$(FUZZ_SEED) -runs=$(FUZZ_RUNS) -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	      -print_final_stats=1 -artifact_prefix=$$crashes/ $$work fuzz/corpus/$$name \
	      > $(FUZZ_BUILD)/fuzz_$$name.log 2>&1 \
	    || { tail -n 60 $(FUZZ_BUILD)/fuzz_$$name.log; echo "fuzz $$name: failed, input in $$crashes"; exit 1; }; \
	  grep -h 'stat::number_of_executed_units' $(FUZZ_BUILD)/fuzz_$$name.log | sed "s/^/$$name: /"; \
	done

TEST_STEPS += fuzz
CLEAN_DIRS += $(FUZZ_BUILD)
