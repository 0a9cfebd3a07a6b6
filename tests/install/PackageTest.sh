#!/usr/bin/env bash
# Builds the Debian package from the build into a temporary folder and checks
# it as a distribution would: lintian finds no error, the dependencies name
# the Qt libraries and the fonts, and the package holds the program, its data,
# its desktop files and its manual pages.
# Usage: PackageTest.sh BUILD_DIR
# Exits 77 (skipped) without dpkg-dev and lintian.
set -uo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (tools/setup --tests installs it)"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/qul-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; exit 1; }
deb=$(ls "$work"/quillane_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { fail "no quillane_*.deb"; exit 1; }

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors"; }
grep '^E:' "$work/lintian.log" && fail "lintian errors"

depends=$(dpkg-deb -f "$deb" Depends)
for want in libqt6widgets6 libqt6printsupport6 libqt6multimedia6 libqt6network6 libhunspell fonts-liberation; do
  echo "$depends" | grep -q "$want" || fail "Depends lacks $want: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for want in ./usr/bin/quillane ./usr/bin/qtool ./usr/share/quillane/Hyphenation.dat ./usr/share/quillane/lexicons/us.zlx \
            ./usr/share/applications/quillane.desktop ./usr/share/mime/packages/quillane.xml \
            ./usr/share/metainfo/org.quillane.Quillane.metainfo.xml ./usr/share/icons/hicolor/256x256/apps/quillane.png \
            ./usr/share/doc/quillane/copyright ./usr/share/man/man1/quillane.1.gz; do
  echo "$contents" | grep -qx "$want" || fail "the package lacks $want"
done

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "package test passed: $(basename "$deb")"
