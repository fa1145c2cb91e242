# The launcher as assistive technology drives it: korvapp on a private X
# server with a private D-Bus session and the accessibility bus, logged in,
# read and chosen from through AT-SPI alone (tests/atspi/). The step starts
# and always stops its own processes; it skips itself, saying so, only when
# the accessibility bus cannot be started.

PACKAGES += xvfb dbus-daemon dbus-bin at-spi2-core python3-pyatspi

.PHONY: atspi-test

atspi-test: build
	/usr/bin/python3 $(CURDIR)/tests/atspi/korvapp_through_atspi.py $(BUILD)

TEST_STEPS += atspi-test
