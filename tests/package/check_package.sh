#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack and checks what it
# holds: the program, the screen library, the quick reference and the manual
# page, the renderer module, the run-time libraries as dependencies (those
# of the module too), and a program that starts from the unpacked tree and
# finds its renderer there. Skipped (77) where cpack or dpkg-deb is missing.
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
for f in ./usr/bin/cobalt-k ./usr/lib/cobalt-k/cobalt-k-render.so ./usr/share/cobalt-k/COBALT-K.SCL \
         ./usr/share/cobalt-k/QuickRef.CBF ./usr/share/man/man1/cobalt-k.1.gz; do
  grep -qx -- "$f" <<<"$files" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libtinfo6 libchafa0 libcairo2 libpng16-16 libc6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done

dpkg-deb -x "$deb" "$out/root"
gunzip -c "$out/root/usr/share/man/man1/cobalt-k.1.gz" | cmp -s - "$source/data/cobalt-k.1" ||
  fail "the packaged manual page is not data/cobalt-k.1"
export ASAN_OPTIONS=detect_leaks=0
"$out/root/usr/bin/cobalt-k" --version | grep -q '^cobalt-k ' || fail "the packaged program does not start"
echo "Packaged" > "$out/form.txt"
(cd "$out" && "$out/root/usr/bin/cobalt-k" --print form.txt --printer pdf --output form.pdf) ||
  fail "the packaged program does not find its renderer module"
[[ "$(head -c 5 "$out/form.pdf")" == "%PDF-" ]] || fail "the packaged program wrote no PDF"
echo PASS
