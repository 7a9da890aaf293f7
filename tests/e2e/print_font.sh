#!/usr/bin/env bash
# End to end: where fontconfig gives only a proportional face (a font
# configuration whose one font folder holds Liberation Sans), the PDF and PNG
# kinds refuse to print with it: on the command line the message is on
# standard error, the exit status is 1 and no file is written; in the editor
# F6 with "PDF file" says so on the bottom line and writes no PDF.
set -euo pipefail
BIN=${1:?usage: print_font.sh path/to/cobalt-k}
SOCK="cbk-font-$$"
. "$(dirname "$0")/lib.sh"

proportional=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
[[ -f "$proportional" ]] || fail "$proportional is missing (fonts-liberation, scripts/install-deps.sh)"
mkdir "$WORK/fonts"
ln -s "$proportional" "$WORK/fonts/"
cat > "$WORK/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$WORK/fonts</dir>
  <cachedir>$WORK/fontcache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE="$WORK/fonts.conf" ASAN_OPTIONS=detect_leaks=0 PAPERSIZE=a4
message="Liberation Sans is not monospaced (install fonts-urw-base35)"

cd "$WORK"
printf 'INVOICE  No. 17\r\n' > INVOICE.TXT
for kind in pdf png; do
  status=0
  "$BIN" --print INVOICE.TXT --printer "$kind" --output "out.$kind" 2> err.txt || status=$?
  [[ $status -eq 1 ]] || fail "--printer $kind exited with $status, not 1"
  grep -qxF "cobalt-k: INVOICE.TXT: $message" err.txt || fail "--printer $kind said: $(cat err.txt)"
  [[ ! -e "out.$kind" ]] || fail "--printer $kind wrote out.$kind in a proportional font"
done

tm new-session -d -s e2e -x 80 -y 25 \
  "FONTCONFIG_FILE='$FONTCONFIG_FILE' PAPERSIZE=a4 ASAN_OPTIONS=detect_leaks=0 '$BIN' INVOICE.TXT; sleep 60"
wait_row 25 "Row:1│"
keys F6
wait_screen "( ) PDF file"
keys Enter Down Down Down Down Down
wait_screen "(•) PDF file"
keys Enter Enter Enter Enter Enter
wait_row 25 "$message  Press any key."
[[ ! -e INVOICE.pdf ]] || fail "F6 wrote INVOICE.pdf in a proportional font"
keys Enter
wait_row 25 "Row:1│"
echo "PASS"
