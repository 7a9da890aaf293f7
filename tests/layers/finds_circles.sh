#!/usr/bin/env bash
# The layer check refuses every way of reaching a folder that a folder's row
# in ARCHITECTURE.md does not name (quoted, angle brackets, "..", from deep
# inside a folder), include circles without a reason, and accepts a sound
# tree and a circle whose comment explains it.
set -euo pipefail
check="$1"
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
tree="$base/repo"
mkdir "$tree"
printf '#pragma once\n' >"$base/outside.h"

# A small tree: five layers, print/ using model/ and console/ only.
fresh_tree() {
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/console" "$tree/model" "$tree/dialogs" "$tree/print" "$tree/editor" "$tree/tests"
  cat >"$tree/ARCHITECTURE.md" <<'EOF'
# Architecture

## Layers

| folder | holds | uses |
|---|---|---|
| `console/` | the terminal (a `|command` target too) | the C++ library |
| `model/` | the form | `console/` |
| `dialogs/` | dialogs | `model/`, `console/` |
| `print/` | the print core | `model/`, `console/` |
| `editor/` | the program | everything below |

## Other
| `tests/` | not a layer | `editor/` |

## Program-wide state
- The header: `model/state.h`.
- May include it: `editor/`, `model/form.cpp`.
EOF
  for f in console/screen.h model/form.h dialogs/menus.h print/core.h editor/main_loop.h tests/fixture.h; do
    printf '#pragma once\n' >"$tree/$f"
  done
  printf '#pragma once\nstruct FormData;\nextern FormData form;\nextern int  Config ;\n' >"$tree/model/state.h"
  printf '#include "model/form.h"\n#include "model/state.h"\n' >"$tree/model/form.cpp"
  printf '#include "print/core.h"\n#include "model/form.h"\n' >"$tree/print/core.cpp"
}

# refuses FILE TEXT EXPECTED: the check fails on a tree with FILE holding TEXT
# and says EXPECTED.
refuses() {
  fresh_tree
  mkdir -p "$(dirname "$tree/$1")"
  printf '%b' "$2" >"$tree/$1"
  if python3 "$check" "$tree" >"$tree/out"; then
    echo "accepted: $1 with: $2"; exit 1
  fi
  if ! grep -qF -- "$3" "$tree/out"; then
    echo "for $1 with: $2"; echo "expected: $3"; echo "got:"; cat "$tree/out"; exit 1
  fi
}

refuses console/screen.cpp '#include "model/form.h"\n' \
  'console/screen.cpp:1: includes model/form.h, but console/ uses no other folder'
refuses model/form.cpp '#include <editor/main_loop.h>\n' \
  'model/form.cpp:1: includes editor/main_loop.h, but model/ uses console/'
refuses console/screen.cpp '#include "console/../editor/main_loop.h"\n' \
  'console/screen.cpp:1: includes editor/main_loop.h, but console/ uses no other folder'
refuses console/screen.cpp '#include "../editor/main_loop.h"\n' \
  'console/screen.cpp:1: includes editor/main_loop.h'
refuses console/screen.cpp '#  include   <./editor/not_yet_written.h>\n' \
  'console/screen.cpp:1: includes editor/not_yet_written.h'
refuses console/deep/inside.cpp '#include "console/screen.h"\n#include "dialogs/menus.h"\n' \
  'console/deep/inside.cpp:2: includes dialogs/menus.h'
refuses print/core.cpp '#include "model/form.h"\n#include "dialogs/menus.h"\n' \
  'print/core.cpp:2: includes dialogs/menus.h, but print/ uses console/, model/ (its row in ARCHITECTURE.md)'
refuses model/form.cpp '#include "tests/fixture.h"\n' \
  'model/form.cpp:1: includes tests/fixture.h, which is in no layer'
refuses model/form.cpp '#include "../../outside.h"\n' \
  'model/form.cpp:1: includes ../../outside.h, which is outside the tree'
refuses model/form.cpp '#include <../outside.h>\n' \
  'model/form.cpp:1: includes ../outside.h, which is outside the tree'
refuses model/form.cpp '#define HEADER "editor/main_loop.h"\n#include HEADER\n' \
  'model/form.cpp:2: includes an include the check cannot read'
refuses model/form.cpp '#include \\\n  "editor/main_loop.h"\n' \
  'model/form.cpp:1: includes editor/main_loop.h'

# The program-wide state: out of reach but for the files its section names,
# directly, through headers, or declared anew.
refuses print/core.cpp '#include "model/state.h"\n' \
  'print/core.cpp:1: includes model/state.h, the program-wide state'
refuses model/form.h '#pragma once\n#include "model/state.h"\n' \
  'print/core.cpp:2: includes model/state.h (through model/form.h), the program-wide state'
refuses model/fields.cpp '#include <model/../model/state.h>\n' \
  'model/fields.cpp:1: includes model/state.h, the program-wide state'
refuses print/core.cpp 'struct FormData;\nextern FormData form;\n' \
  'print/core.cpp:2: declares form of model/state.h itself'
refuses editor/main.cpp '  extern int Config;\n' \
  'editor/main.cpp:1: declares Config of model/state.h itself'
fresh_tree
sed -i 's|`model/form.cpp`\.|`model/form.cpp`, `model/gone.cpp`.|' "$tree/ARCHITECTURE.md"
if python3 "$check" "$tree" >"$tree/out"; then echo "a file the list names but the tree lacks was accepted"; exit 1; fi
grep -qF 'ARCHITECTURE.md: model/gone.cpp may include model/state.h, but there is no such file' "$tree/out"

# A header reached through a link counts as the file the link names.
fresh_tree
ln -s ../editor/main_loop.h "$tree/console/alias.h"
printf '#include "console/alias.h"\n' >"$tree/console/screen.cpp"
if python3 "$check" "$tree" >"$tree/out"; then echo "a link up a layer was accepted"; exit 1; fi
grep -qF 'console/screen.cpp:1: includes editor/main_loop.h' "$tree/out"

# Two files of one folder including each other.
fresh_tree
printf '#include "model/b.h"\n' >"$tree/model/a.cpp"
printf '#include "model/a.h"\n' >"$tree/model/b.cpp"
printf '#pragma once\n' >"$tree/model/a.h"
printf '#pragma once\n' >"$tree/model/b.h"
if python3 "$check" "$tree" >"$tree/out"; then echo "an include circle was accepted"; exit 1; fi
grep -q 'include circle: model/a -> model/b -> model/a' "$tree/out"

# The same circle with its reason said.
printf '// include circle: model/b.h - b calls back into a\n#include "model/b.h"\n' >"$tree/model/a.cpp"
python3 "$check" "$tree" >/dev/null

# A sound tree: system headers, the own folder, the folders the row names,
# commented-out includes, the state where the list allows it.
fresh_tree
printf '#include <string>\n#include "screen.h"\n#include "console/screen.h"\n' >"$tree/console/screen.cpp"
printf '#include "model/form.h"\n#include <console/screen.h>\n// #include "dialogs/menus.h"\n/* #include "editor/main_loop.h" */\n' >"$tree/print/core.cpp"
printf '#include "print/core.h"\n#include "dialogs/menus.h"\n#include "model/state.h"\n' >"$tree/editor/main.cpp"
python3 "$check" "$tree" >"$tree/out" || { cat "$tree/out"; echo "a sound tree was refused"; exit 1; }

# A table whose row names a folder that is not below it.
fresh_tree
sed -i 's/| `model\/` | the form | `console\/` |/| `model\/` | the form | `print\/` |/' "$tree/ARCHITECTURE.md"
if python3 "$check" "$tree" >"$tree/out"; then echo "a row using a folder above was accepted"; exit 1; fi
grep -qF 'the row of model/ uses print/, which is no row above it' "$tree/out"
echo "layer check: ok"
