#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user and the
# desktop see of it: the files in their places, desktop files that validate,
# data found from the share folder (never from the build tree), a portable
# copy that finds its data beside itself, and the installed program opening
# a corpus document in its window.
# Usage: InstallTest.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/qul-install-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; exit 1; }

for f in bin/quillane bin/qtool share/quillane/Hyphenation.dat share/quillane/lexicons/us.zlx \
         share/applications/quillane.desktop share/mime/packages/quillane.xml \
         share/metainfo/org.quillane.Quillane.metainfo.xml share/icons/hicolor/scalable/apps/quillane.svg; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quillane.png"
  [ -f "$icon" ] || { fail "no ${size}px icon"; continue; }
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$icon")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}px icon is $got"
done

if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$prefix/share/applications/quillane.desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  fail "desktop-file-validate is missing (tools/setup --tests installs it)"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.quillane.Quillane.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log"; fail "appstreamcli validate"; }
else
  fail "appstreamcli is missing (tools/setup --tests installs it)"
fi
if command -v update-mime-database >/dev/null; then
  update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database refuses quillane.xml"
  grep -q "application/x-quillane-document-project:\*\.qdpr" "$prefix/share/mime/globs2" || fail "no glob for .qdpr"
fi


export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
       XDG_DATA_HOME="$work/data" XDG_DOCUMENTS_DIR="$work/home/Documents" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"

# The desktop finds the installed entry for the program's and the other
# formats' types, and the entry becomes a type's default only when the user
# asks: the switch "Associate" does what File Associations does. The
# desktop lists an entry only when its program is on the PATH.
if command -v gio >/dev/null && command -v update-desktop-database >/dev/null; then
  update-desktop-database "$prefix/share/applications" 2>/dev/null
  for type in application/rtf application/vnd.openxmlformats-officedocument.wordprocessingml.document; do
    PATH="$prefix/bin:$PATH" XDG_DATA_DIRS="$prefix/share:/usr/share" gio mime "$type" 2>/dev/null | grep -q "quillane.desktop" ||
      fail "gio mime $type does not list quillane.desktop"
  done
fi
if command -v xdg-mime >/dev/null; then
  XDG_DATA_DIRS="$prefix/share:/usr/share" "$prefix/bin/quillane" -assoc rtf >"$work/assoc.log" 2>&1 ||
    fail "the switch Associate failed: $(cat "$work/assoc.log")"
  got=$(XDG_DATA_DIRS="$prefix/share:/usr/share" xdg-mime query default application/rtf 2>/dev/null)
  [ "$got" = quillane.desktop ] || fail "after associating, the default for RTF is '$got'"
  grep -q '^application/rtf=quillane.desktop' "$XDG_CONFIG_HOME/mimeapps.list" 2>/dev/null ||
    fail "the association is not the user's own default"
  own="$XDG_DATA_HOME/applications/quillane.desktop"
  diff <(grep -v '^Exec=' "$own") <(grep -v '^Exec=' "$prefix/share/applications/quillane.desktop") >/dev/null ||
    fail "the entry the program writes differs from the installed one"
  grep -qx "Exec=\"$prefix/bin/quillane\" %F" "$own" || fail "the program's own entry starts $(grep '^Exec=' "$own" | head -n 1)"
fi

# The installed tools read the installed data.
out=$("$prefix/bin/qtool" hyphenate en-US hyphenation 2>&1)
case "$out" in
  *"no hyphenation module"*|*"no data"*) fail "installed qtool finds no hyphenation module: $out" ;;
esac
out=$("$prefix/bin/qtool" spell en-US colour color 2>&1)
echo "$out" | grep -q "color" || fail "installed qtool spell: $out"

# A portable copy: the program and its data in one folder outside any prefix.
portable="$work/stick/Quillane"
mkdir -p "$portable"
cp "$prefix/bin/qtool" "$prefix/share/quillane/Hyphenation.dat" "$portable/"
cp -r "$prefix/share/quillane/lexicons" "$portable/"
out=$("$portable/qtool" hyphenate en-US hyphenation 2>&1)
case "$out" in
  *"no hyphenation module"*|*"no data"*) fail "portable qtool finds no hyphenation module: $out" ;;
esac
# Without the data beside it, a copy elsewhere finds none (not the build's).
bare="$work/bare/bin"
mkdir -p "$bare"
cp "$prefix/bin/qtool" "$bare/"
out=$("$bare/qtool" hyphenate en-US hyphenation 2>&1)
case "$out" in
  *"no hyphenation module at $bare/Hyphenation.dat"*) ;;
  *) fail "a bare copy found data it should not have: $out" ;;
esac

# The installed program opens a corpus document in its window.
corpus="$source/../shared/corpus"
doc=$(ls "$corpus"/rtf/*.rtf 2>/dev/null | head -n 1)
if [ -z "$doc" ]; then
  echo "no corpus beside the checkout: the window check is skipped"
elif ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  fail "Xvfb and xdotool are missing (tools/setup --tests installs them)"
else
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/display")"
  command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & pids+=($!); }
  QT_QPA_PLATFORM=xcb "$prefix/bin/quillane" "$doc" >"$work/program.log" 2>&1 &
  pids+=($!)
  name=$(basename "$doc")
  found=""
  for _ in $(seq 150); do
    found=$(xdotool search --name "$name" 2>/dev/null | head -n 1)
    [ -n "$found" ] && break
    sleep 0.2
  done
  [ -n "$found" ] || { cat "$work/program.log"; fail "the installed program shows no window titled with $name"; }
fi

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "install test passed"
