#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the program.
set -euo pipefail
PKGS=(build-essential cmake pkg-config libncurses-dev ncurses-term libgtest-dev libgmock-dev
      zlib1g-dev libpng-dev libchafa-dev libglib2.0-dev console-setup-linux tmux clang libclang-rt-14-dev
      libcsv-dev python3 libcairo2-dev libpaper-dev libfontconfig-dev fonts-urw-base35 fonts-liberation
      poppler-utils dpkg-dev locales libqpdf-dev qpdf nodejs python3-pypdf lintian)
missing=()
# A package counts as present when dpkg reports it installed (for any
# architecture); removed packages that left their configuration do not.
for p in "${PKGS[@]}"; do
  status=$(dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null || true)
  grep -qx "install ok installed" <<<"$status" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}"
  echo "Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
