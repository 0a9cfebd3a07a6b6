#!/usr/bin/env bash
# Makes shapes.wmf in the given folder from shapes.svg with LibreOffice:
# the picture goes into a text document, whose RTF export carries it as a
# Windows metafile. Exit status 77 when LibreOffice is not installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
command -v soffice >/dev/null || exit 77
command -v python3 >/dev/null || exit 77
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/quillane-wmf-XXXXXX")
trap 'rm -rf "$work"' EXIT
b64=$(base64 -w0 "$here/shapes.svg")
cat > "$work/shapes.fodt" <<DOC
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p><draw:frame svg:width="4cm" svg:height="3.2cm" text:anchor-type="as-char">
<draw:image><office:binary-data>$b64</office:binary-data></draw:image></draw:frame></text:p></office:text></office:body>
</office:document>
DOC
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to rtf --outdir "$work" \
  "$work/shapes.fodt" >/dev/null 2>&1
python3 - "$work/shapes.rtf" "$out/shapes.wmf" <<'PY'
import re, sys
rtf = open(sys.argv[1]).read()
m = re.search(r'\\wmetafile8(.*?)\}', rtf, re.S)
body = re.sub(r'\\[a-z]+-?\d*', '', m.group(1))
open(sys.argv[2], 'wb').write(bytes.fromhex(re.sub(r'[^0-9a-fA-F]', '', body)))
PY
