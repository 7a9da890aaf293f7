#!/usr/bin/env bash
# The layer check refuses a tree that reaches up a layer and one whose files
# include each other in a circle, and accepts the circle its comment explains.
set -euo pipefail
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/console" "$tree/model"

# A lower layer including a higher one.
printf '#include "model/form.h"\n' >"$tree/console/screen.cpp"
printf '#pragma once\n' >"$tree/model/form.h"
if python3 "$check" "$tree" >"$tree/out"; then echo "an include from below was accepted"; exit 1; fi
grep -q 'console/screen.cpp:1: includes model/form.h from the layer above' "$tree/out"

# Two files of one folder including each other.
printf '#pragma once\n' >"$tree/console/screen.cpp"
printf '#include "model/b.h"\n' >"$tree/model/a.cpp"
printf '#include "model/a.h"\n' >"$tree/model/b.cpp"
printf '#pragma once\n' >"$tree/model/a.h"
printf '#pragma once\n' >"$tree/model/b.h"
if python3 "$check" "$tree" >"$tree/out"; then echo "an include circle was accepted"; exit 1; fi
grep -q 'include circle: model/a -> model/b -> model/a' "$tree/out"

# The same circle with its reason said.
printf '// include circle: model/b.h - b calls back into a\n#include "model/b.h"\n' >"$tree/model/a.cpp"
python3 "$check" "$tree" >/dev/null
echo "layer check: ok"
