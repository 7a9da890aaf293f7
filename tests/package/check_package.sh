#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack and checks what it
# holds: the program, the screen library, the quick reference and the manual
# page, the renderer and fillable-PDF modules, the run-time libraries (those of the module
# too) and the monospaced fonts as dependencies, the copyright file
# (machine-readable, with the text of LICENSE) and the changelog (gzip -9n,
# its newest entry this version), a clean lintian run where lintian is
# installed, and a program that starts from the unpacked tree and finds its
# renderer there. Skipped (77) where cpack or dpkg-deb is missing.
set -euo pipefail
build=${1:?usage: check_package.sh BUILD-DIR SOURCE-DIR}
source=${2:?usage: check_package.sh BUILD-DIR SOURCE-DIR}
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "SKIP: no cpack or dpkg-deb"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$out/pkg" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack failed"; }
deb=$(ls "$out"/pkg/cobalt-k_*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/cobalt-k ./usr/libexec/cobalt-k/cobalt-k-render.so ./usr/libexec/cobalt-k/cobalt-k-pdfform.so \
         ./usr/share/cobalt-k/COBALT-K.SCL \
         ./usr/share/cobalt-k/QuickRef.CBF ./usr/share/man/man1/cobalt-k.1.gz \
         ./usr/share/doc/cobalt-k/copyright ./usr/share/doc/cobalt-k/changelog.gz; do
  grep -qx -- "$f" <<<"$files" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libtinfo6 libchafa0 libcairo2 libpng16-16 libqpdf libc6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done
# The PDF and PNG pages are set in Nimbus Mono PS, else Liberation Mono.
fonts="fonts-urw-base35 | fonts-liberation | fonts-liberation2"
sed 's/, /\n/g' <<<"$depends" | grep -qxF "$fonts" || fail "Depends lacks \"$fonts\": $depends"

dpkg-deb -x "$deb" "$out/root"
gunzip -c "$out/root/usr/share/man/man1/cobalt-k.1.gz" | cmp -s - "$source/data/cobalt-k.1" ||
  fail "the packaged manual page is not data/cobalt-k.1"

doc="$out/root/usr/share/doc/cobalt-k"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'Files: \*' "$doc/copyright" || fail "the copyright file has no Files: * paragraph"
# The stand-alone License paragraph's body, unindented, is the licence text
# of LICENSE.
awk 'on { sub(/^ /, ""); sub(/^\.$/, ""); print } prev == "" && /^License: Expat$/ { on = 1 }
     { prev = $0 }' "$doc/copyright" >"$out/licence"
sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE" | cmp -s - "$out/licence" ||
  fail "the copyright file's licence text is not that of LICENSE"

version=$(dpkg-deb -f "$deb" Version)
gunzip -c "$doc/changelog.gz" >"$out/changelog" || fail "changelog.gz is not gzip data"
[[ "$(od -An -tx1 -j4 -N4 "$doc/changelog.gz" | tr -d ' ')" == 00000000 ]] ||
  fail "changelog.gz keeps a time stamp (not gzip -n)"
cmp -s "$out/changelog" "$source/debian/changelog" || fail "changelog.gz is not debian/changelog"
if command -v dpkg-parsechangelog >/dev/null; then
  top=$(dpkg-parsechangelog -l "$out/changelog" -S Version) || fail "the changelog does not parse"
else
  top=$(sed -n '1s/^cobalt-k (\([^)]*\)).*/\1/p' "$out/changelog")
fi
[[ "$top" == "$version" ]] || fail "the changelog's newest entry is $top, the package $version"

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 || { cat "$out/lintian.log"; fail "lintian"; }
fi
export ASAN_OPTIONS=detect_leaks=0
"$out/root/usr/bin/cobalt-k" --version | grep -q '^cobalt-k ' || fail "the packaged program does not start"
echo "Packaged" > "$out/form.txt"
(cd "$out" && "$out/root/usr/bin/cobalt-k" --print form.txt --printer pdf --output form.pdf) ||
  fail "the packaged program does not find its renderer module"
[[ "$(head -c 5 "$out/form.pdf")" == "%PDF-" ]] || fail "the packaged program wrote no PDF"
(cd "$out" && "$out/root/usr/bin/cobalt-k" --print form.txt --printer pdf-form --output fillable.pdf) ||
  fail "the packaged program does not find its fillable-PDF module"
[[ "$(head -c 5 "$out/fillable.pdf")" == "%PDF-" ]] || fail "the packaged program wrote no fillable PDF"
echo PASS
