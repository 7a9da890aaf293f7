#!/usr/bin/env python3
"""Checks that the source folders stay the layers ARCHITECTURE.md draws.

The table under "## Layers" in ARCHITECTURE.md is the one source: each row
names a folder and, in its last column, the folders it uses (as `name/`, or
"everything below" for every row above it). A file of a folder (at any depth
inside it) may include headers of its own folder and of the folders its row
names, nothing else of the tree. Includes are read as the compiler reads
them: quoted and angle-bracket forms, looked up beside the including file
(quoted only) and then in the repository root (the build's public include
directory), with "." and ".." resolved and links followed. An include that
cannot be read, that leaves the tree, or that lands in no layer is reported.

Within a folder, a circle of includes between files is reported unless one
of the files names the other in a comment line starting with
"// include circle:" (the reason).

The section "## Program-wide state" of ARCHITECTURE.md names the header that
declares the editor's globals ("- The header: `model/x.h`.") and who may
include it ("- May include it: `folder/`, `model/file.cpp`, ..."). Any other
file of the layers that includes it, directly or through other headers, is
reported, and so is a file other than the header that declares one of its
globals `extern` itself.
"""
import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".cc", ".cxx", ".c", ".h", ".hpp", ".hh", ".inc", ".ipp")
DIRECTIVE = re.compile(r"^\s*#\s*(?:include|include_next|import)\b\s*(.*)$")
TABLE_ROW = re.compile(r"^\|\s*`([\w.-]+)/`\s*\|")
USED_FOLDER = re.compile(r"`([\w.-]+)/`")


def read_layers(root, problems):
    """The rows of the layer table, bottom first: [(folder, {folders it uses})]."""
    path = os.path.join(root, "ARCHITECTURE.md")
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as error:
        problems.append(f"ARCHITECTURE.md: cannot be read ({error.strerror})")
        return []
    layers = []
    in_section = False
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            in_section = line.strip() == "## Layers"
            continue
        m = TABLE_ROW.match(line) if in_section else None
        if not m:
            continue
        folder = m.group(1)
        uses_cell = line.rstrip().rstrip("|").rsplit("|", 1)[1]
        below = [f for f, _ in layers]
        uses = set(USED_FOLDER.findall(uses_cell))
        if "everything below" in uses_cell:
            uses.update(below)
        for used in sorted(uses):
            if used not in below:
                problems.append(f"ARCHITECTURE.md:{number}: the row of {folder}/ uses {used}/, "
                                "which is no row above it")
        layers.append((folder, uses & set(below)))
    if not layers:
        problems.append("ARCHITECTURE.md: no layer table under \"## Layers\"")
    return layers


def read_state_rule(root, problems):
    """The program-state header and who may include it: (header, folders,
    files), or None when ARCHITECTURE.md has no such section."""
    try:
        with open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    header, allowed, in_section, seen = None, [], False, False
    for line in lines:
        if line.startswith("## "):
            in_section = line.strip() == "## Program-wide state"
            seen = seen or in_section
            continue
        if not in_section:
            continue
        if line.startswith("- The header:"):
            names = re.findall(r"`([^`]+)`", line)
            header = names[0] if names else None
        elif line.startswith("- May include it:"):
            allowed += re.findall(r"`([^`]+)`", line)
    if not seen:
        return None
    if not header:
        problems.append("ARCHITECTURE.md: \"## Program-wide state\" names no header "
                        "(a line \"- The header: `model/x.h`.\")")
        return None
    folders = {a.rstrip("/") for a in allowed if a.endswith("/")}
    files = {a for a in allowed if not a.endswith("/")}
    return header, folders, files


def state_names(root, header):
    """The variables the program-state header declares extern."""
    try:
        with open(os.path.join(root, header), encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return set()
    return set(re.findall(r"^\s*extern\s+[^;()]*?(\w+)\s*;", text, flags=re.M))


def check_state(root, rule, includes, problems):
    """Reports files that reach the program-state header without leave, and
    declarations of its globals elsewhere."""
    header, folders, files = rule
    if not os.path.isfile(os.path.join(root, header)):
        problems.append(f"ARCHITECTURE.md: the program-state header {header} does not exist")
        return
    for name in sorted(files):
        if not os.path.isfile(os.path.join(root, name)):
            problems.append(f"ARCHITECTURE.md: {name} may include {header}, but there is no such file")
    def chain(start):
        """The headers from `start` to the state header, or None."""
        came = {start: None}
        todo = [start]
        while todo:
            path = todo.pop(0)
            if path == header:
                way = []
                while path is not None:
                    way.insert(0, path)
                    path = came[path]
                return way
            for _, target in includes.get(path, ()):
                if target not in came:
                    came[target] = path
                    todo.append(target)
        return None
    for me in sorted(includes):
        if me == header or me in files or me.split("/", 1)[0] in folders:
            continue
        for number, target in includes[me]:
            way = chain(target)
            if way:
                through = f" (through {' -> '.join(way[:-1])})" if len(way) > 1 else ""
                problems.append(f"{me}:{number}: includes {header}{through}, the program-wide state, "
                                "which only the files its section in ARCHITECTURE.md names may see")
                break
    names = state_names(root, header)
    if not names:
        return
    declaration = re.compile(r"^\s*extern\s+[^;()]*?\b(" + "|".join(sorted(names)) + r")\s*;", re.M)
    for me in sorted(includes):
        if me == header:
            continue
        with open(os.path.join(root, me), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in declaration.finditer(text):
            number = text.count("\n", 0, m.start()) + 1
            problems.append(f"{me}:{number}: declares {m.group(1)} of {header} itself")


def sources(root, folders):
    """Every source file inside the layer folders: (folder, path from the root)."""
    for folder in folders:
        top = os.path.join(root, folder)
        for directory, subdirs, names in os.walk(top):
            subdirs.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_ENDINGS):
                    full = os.path.join(directory, name)
                    yield folder, os.path.relpath(full, root).replace(os.sep, "/")


def directives(text):
    """(line number, argument) of each include directive outside comments."""
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    lines = text.split("\n")
    number = 0
    while number < len(lines):
        start = number
        line = lines[number]
        while line.endswith("\\") and number + 1 < len(lines):
            number += 1
            line = line[:-1] + lines[number]
        number += 1
        m = DIRECTIVE.match(line)
        if m:
            yield start + 1, re.sub(r"\s*//.*$", "", m.group(1)).strip()


def resolve(root, including, argument):
    """The files of the tree an include argument may name, as paths from the
    root (none for a system header), or a problem text."""
    m = re.fullmatch(r'"([^"]+)"|<([^>]+)>', argument)
    if not m:
        return [], "an include the check cannot read (not \"file\" or <file>)"
    quoted = m.group(1) is not None
    name = m.group(1) or m.group(2)
    real_root = os.path.realpath(root)
    bases = ([os.path.dirname(os.path.join(root, including))] if quoted else []) + [root]
    candidates = [os.path.normpath(os.path.join(base, name)) for base in bases]
    for full in candidates:
        if os.path.isfile(full):
            inside = os.path.relpath(os.path.realpath(full), real_root)
            if inside == ".." or inside.startswith(".." + os.sep):
                return [], f"{name}, which is outside the tree"
            return [inside.replace(os.sep, "/")], None
    # No such file yet: every place of the tree where the build would look
    # for it counts.
    targets = []
    for full in candidates:
        inside = os.path.relpath(full, root)
        top = inside.split(os.sep, 1)[0]
        if os.sep in inside and top != ".." and os.path.isdir(os.path.join(root, top)):
            targets.append(inside.replace(os.sep, "/"))
    return targets, None


def judge(layers, uses, folder, target):
    """Why `folder` may not include `target`; empty when it may."""
    top = target.split("/", 1)[0] if "/" in target else ""
    if top == folder:
        return ""
    if top not in uses:
        return ", which is in no layer"
    if top not in uses[folder]:
        named = ", ".join(f"{f}/" for f, _ in layers if f in uses[folder]) or "no other folder"
        return f", but {folder}/ uses {named} (its row in ARCHITECTURE.md)"
    return ""


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = []
    layers = read_layers(root, problems)
    uses = dict(layers)
    rule = read_state_rule(root, problems)
    includes = {}   # file -> (line, file) of each include of the tree
    graph = {}      # file -> files of the same folder it includes
    allowed = set()  # (file, file) pairs whose circle is explained
    for folder, me in sources(root, uses):
        graph.setdefault(me, set())
        includes.setdefault(me, [])
        with open(os.path.join(root, me), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line in text.splitlines():
            if line.startswith("// include circle:"):
                for other in re.findall(r"[\w/]+\.h", line):
                    allowed.add((me, other if "/" in other else f"{folder}/{other}"))
        for number, argument in directives(text):
            targets, trouble = resolve(root, me, argument)
            if trouble:
                problems.append(f"{me}:{number}: includes {trouble}")
            for target in targets:
                includes[me].append((number, target))
                problem = judge(layers, uses, folder, target)
                if problem:
                    problems.append(f"{me}:{number}: includes {target}{problem}")
                elif target.startswith(folder + "/"):
                    graph[me].add(target)
    # Circles between the files of one folder; a .cpp and its own .h count as one file.
    def unit(path):
        return os.path.splitext(path)[0]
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
    if rule:
        check_state(root, rule, includes, problems)
    order = " < ".join(f for f, _ in layers)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} layer problem(s); the layers, bottom first: {order}")
        return 1
    print(f"layers: ok ({order})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
