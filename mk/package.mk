# The Debian packages: built with cpack from the build tree, checked with
# lintian (no errors), their AppStream metainfo and desktop entry validated,
# then installed with apt-get, tried as a new user would, and purged again.
# The system is left as it was found (see tests/package/package_test.sh).
PACKAGES += lintian appstream desktop-file-utils

.PHONY: package package-test

package: build
	cd $(BUILD) && cpack -G DEB

package-test: package
	$(SUDO) env BUILD="$(abspath $(BUILD))" SOURCE="$(CURDIR)" sh tests/package/package_test.sh

TEST_STEPS += package-test
