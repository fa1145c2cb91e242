#!/bin/sh
# The package test: what a distribution and a new user see of the Debian
# packages made by cpack in $BUILD.
#
#  1. the AppStream metainfo and the desktop entry are valid;
#  2. lintian finds no error in either package;
#  3. `apt-get install ./korvalin*.deb` installs them, and with nothing else
#     to fetch; a new user (a HOME of its own) makes the demo with korvadmin,
#     logs in through a command-line job, and builds the example module
#     against the installed SDK;
#  4. `apt-get purge` removes them and leaves none of their files, while the
#     user's own installation stays.
#
# Runs as root (CI) or through sudo. The machine is left as it was found:
# when korvalin is installed already the install and purge steps are left
# out, and whatever the test installed is purged again however it ends.
set -eu

: "${BUILD:?the build folder}"
: "${SOURCE:?the source folder}"
deb=$(ls "$BUILD"/korvalin_*.deb | head -n 1)
dev=$(ls "$BUILD"/korvalin-dev_*.deb | head -n 1)
apt_opts="-y -q -o DPkg::Lock::Timeout=300 --no-install-recommends"

say() { echo "package test: $*"; }
fail() { echo "package test FAILED: $*" >&2; exit 1; }

say "appstreamcli validate"
appstreamcli validate --no-net "$SOURCE/packaging/org.vrimsoftware.korvalin.metainfo.xml"
say "desktop-file-validate"
desktop-file-validate "$SOURCE/packaging/korvalin.desktop"

say "lintian $(basename "$deb") $(basename "$dev")"
# Warnings are listed, errors fail the step.
lintian --fail-on error --tag-display-limit 0 "$deb" "$dev"

if dpkg-query -W -f='${Status}' korvalin 2>/dev/null | grep -q 'install ok installed' ||
   dpkg-query -W -f='${Status}' korvalin-dev 2>/dev/null | grep -q 'install ok installed'; then
  say "korvalin is installed on this machine already; the install and purge test leaves it alone"
  exit 0
fi

scratch=$(mktemp -d)
installed=""
cleanup() {
  status=$?
  if [ -n "$installed" ]; then
    env DEBIAN_FRONTEND=noninteractive apt-get purge $apt_opts $installed >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
  exit $status
}
trap cleanup EXIT INT TERM HUP

# Only the two packages may come in: everything they depend on is there
# already, so nothing needs fetching and purging them restores the system.
env DEBIAN_FRONTEND=noninteractive apt-get install -s $apt_opts "$deb" "$dev" >"$scratch/plan" 2>&1 ||
  { cat "$scratch/plan"; fail "apt-get cannot install the packages"; }
others=$(awk '/^Inst /{print $2}' "$scratch/plan" | grep -v -x -e korvalin -e korvalin-dev || true)
[ -z "$others" ] || fail "installing would also bring in: $others (install them first, as make deps does)"

say "apt-get install ./$(basename "$deb") ./$(basename "$dev")"
installed="korvalin korvalin-dev"
env DEBIAN_FRONTEND=noninteractive apt-get install $apt_opts "$deb" "$dev"

for file in /usr/bin/korvapp /usr/bin/korvadmin /usr/share/applications/korvalin.desktop \
            /usr/share/metainfo/org.vrimsoftware.korvalin.metainfo.xml \
            /usr/share/doc/korvalin/copyright /usr/share/doc/korvalin/changelog.gz \
            /usr/share/doc/korvalin-dev/copyright /usr/lib/cmake/KorvalinModule/KorvalinModuleConfig.cmake \
            /usr/include/korvalin/modules/sdk/module_abi.h; do
  [ -e "$file" ] || fail "$file is not installed"
done
appstreamcli validate --no-net /usr/share/metainfo/org.vrimsoftware.korvalin.metainfo.xml >/dev/null

# A new user, with nothing of the launcher's yet, away from the build.
user="$scratch/user"
mkdir -p "$user"
as_user() {
  (cd "$user" && env -i PATH=/usr/bin:/bin HOME="$user" XDG_DATA_HOME="$user/.local/share" \
     XDG_CONFIG_HOME="$user/.config" "$@")
}
as_user korvapp --version
as_user korvadmin init --demo
[ -f "$user/.local/share/korvalin/korvalin.ini" ] || fail "korvadmin init --demo made no installation in ~/.local/share/korvalin"
# The log-in as the launcher does it, without a display: a command-line job.
as_user korvapp cmd=GENINV id=DEMO pw=demo db=DEMO01 || fail "the demo's log-in did not work (status $?)"
status=0
as_user korvapp cmd=GENINV id=DEMO pw=wrong db=DEMO01 2>/dev/null || status=$?
[ "$status" = 4 ] || fail "a wrong password gave status $status, not 4"

say "the example module against the installed SDK"
as_user cmake -S "$SOURCE/examples/qdtx_account" -B "$scratch/example" -DCMAKE_BUILD_TYPE=Release >/dev/null
as_user cmake --build "$scratch/example" -j 2 >/dev/null
[ -f "$scratch/example/libqdtx.so" ] || fail "the example module was not built"

say "apt-get purge korvalin korvalin-dev"
env DEBIAN_FRONTEND=noninteractive apt-get purge $apt_opts korvalin korvalin-dev
installed=""
left=""
for path in /usr/bin/korvapp /usr/bin/korvadmin /usr/lib/korvalin /usr/share/korvalin /usr/include/korvalin \
            /usr/lib/cmake/KorvalinModule /usr/share/doc/korvalin /usr/share/doc/korvalin-dev \
            /usr/share/applications/korvalin.desktop /usr/share/metainfo/org.vrimsoftware.korvalin.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/korvalin.svg; do
  [ -e "$path" ] && left="$left $path"
done
[ -z "$left" ] || fail "left behind after purge:$left"
dpkg -s korvalin >/dev/null 2>&1 && fail "dpkg still has korvalin after purge"
[ -f "$user/.local/share/korvalin/korvalin.ini" ] || fail "the purge took the user's own installation"
say "done: installed, used and purged cleanly; the user's data stays"
