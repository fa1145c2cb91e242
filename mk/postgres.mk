# The engine-parameterised suites on a real PostgreSQL server: the data
# module's, korvadmin's and the end-to-end job tests run once more, their
# PostgreSQL cases against a private server this step starts in a folder of
# its own (tests/support/postgres_cluster.sh) and always stops and removes
# again, also when a test fails or the step is interrupted. The SQLite cases
# run in the ordinary ctest run.

PACKAGES += postgresql libpq-dev openssl

.PHONY: postgres-tests

postgres-tests: build
	@folder=""; connection=""; \
	trap '[ -z "$$folder" ] || $(CURDIR)/tests/support/postgres_cluster.sh stop "$$folder"' EXIT; \
	trap 'exit 130' INT TERM; \
	for attempt in 1 2 3 4 5; do \
	  folder=$$(mktemp -d /tmp/korv-pg.XXXXXX) || exit 1; \
	  port=$$((20000 + ($$$$ * 7 + attempt * 131) % 30000)); \
	  connection=$$($(CURDIR)/tests/support/postgres_cluster.sh start "$$folder" $$port) && break; \
	  $(CURDIR)/tests/support/postgres_cluster.sh stop "$$folder"; folder=""; connection=""; \
	done; \
	[ -n "$$connection" ] || { echo "postgres-tests: the test server did not start"; exit 1; }; \
	echo "PostgreSQL test server on port $$port, sockets in $$folder"; \
	cd $(BUILD) && KORVALIN_TEST_POSTGRES="$$connection" ctest --output-on-failure -j $(JOBS) -R 'PostgreSQL'

TEST_STEPS += postgres-tests
