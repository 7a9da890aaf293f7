#!/usr/bin/env python3
"""Checks that the source folders stay layers.

Each folder may include only headers of its own folder and of the folders
below it in LAYERS; an include of a folder above, or of an unknown folder, is
reported. Within a folder, a circle of includes between files is reported
unless one of the files names the other in a comment line starting with
"// include circle:" (the reason).
"""
import os
import re
import sys

# Bottom layer first.
LAYERS = ["console", "model", "dialogs", "print", "commands", "editor"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def sources(root):
    for folder in LAYERS:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith((".cpp", ".h")):
                yield folder, name, os.path.join(path, name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    rank = {folder: i for i, folder in enumerate(LAYERS)}
    problems = []
    graph = {}      # file -> files of the same folder it includes
    allowed = set()  # (file, file) pairs whose circle is explained
    for folder, name, path in sources(root):
        me = f"{folder}/{name}"
        graph.setdefault(me, set())
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if line.startswith("// include circle:"):
                    for other in re.findall(r"[\w/]+\.h", line):
                        allowed.add((me, other if "/" in other else f"{folder}/{other}"))
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if "/" not in target:
                    continue
                top = target.split("/", 1)[0]
                if top not in rank:
                    problems.append(f"{me}:{number}: includes {target}, which is in no layer")
                elif rank[top] > rank[folder]:
                    problems.append(f"{me}:{number}: includes {target} from the layer above ({top})")
                elif top == folder:
                    graph[me].add(target)
    # Circles between the files of one folder; a .cpp and its own .h count as one file.
    def unit(path):
        return path[:-4] if path.endswith(".cpp") else path[:-2]
    edges = {}
    for src, targets in graph.items():
        for t in targets:
            if unit(t) != unit(src) and (src, t) not in allowed:
                edges.setdefault(unit(src), set()).add(unit(t))
    state = {}
    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                circle = stack[stack.index(nxt):] + [nxt]
                problems.append("include circle: " + " -> ".join(circle))
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2
    for node in sorted(edges):
        if node not in state:
            visit(node, [])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s); the layers, bottom first: {' < '.join(LAYERS)}")
        return 1
    print("layers: ok (" + " < ".join(LAYERS) + ")")
    return 0


if __name__ == "__main__":
    sys.exit(main())
