#!/usr/bin/env bash
# Prints the include arrows of src/ and tools/runner/ that run against the layer order, and
# the circles among the source files and among the folders.
#
#   scripts/include-arrows.sh [ORDER...]
#
# ORDER lists the folders from the bottom up (default: the order the build declares, see
# docs/architecture.md). An arrow is one #include line of a file in one folder naming a
# header of another; it runs upward when the header's folder stands higher in the order than
# the including file's. A header and its .cpp count as one unit for the circles; a circle of
# units counts when it crosses folders. Prints a
# summary line "upward arrows: N, unit circles: N, folder circles: N" last; exits 1 when any
# of the three is not zero.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
order=("$@")
[ ${#order[@]} -gt 0 ] || order=(platform core values screen graphics input files present app runner)
cd "$ROOT"
python3 - "${order[@]}" <<'PY'
import os, re, sys

order = sys.argv[1:]
rank = {name: i for i, name in enumerate(order)}
def folder_of(path):
    if path.startswith("tools/runner/"):
        return "runner"
    parts = path.split("/")
    return parts[1] if parts[0] == "src" and len(parts) > 2 else None

files = []
for top in ("src", "tools/runner"):
    for dirpath, _, names in os.walk(top):
        files += [os.path.join(dirpath, n) for n in names if n.endswith((".h", ".cpp"))]
files.sort()

def unit(path):
    return os.path.splitext(path)[0]

header_at = {}
for f in files:
    if f.endswith(".h"):
        key = f[len("src/"):] if f.startswith("src/") else "runner/" + f[len("tools/runner/"):]
        header_at[key] = f

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
arrows = []
edges = {}
for f in files:
    with open(f, encoding="utf-8", errors="replace") as text:
        for line in text:
            m = include.match(line)
            if not m or m.group(1) not in header_at:
                continue
            target = header_at[m.group(1)]
            a, b = folder_of(f), folder_of(target)
            if a is None or b is None:
                continue
            if unit(f) != unit(target):
                edges.setdefault(unit(f), set()).add(unit(target))
            if a != b:
                arrows.append((f, target, a, b))

unknown = sorted({x for _, _, a, b in arrows for x in (a, b) if x not in rank})
if unknown:
    print("folders missing from the order:", " ".join(unknown))
    sys.exit(2)

upward = [(f, t) for f, t, a, b in arrows if rank[b] > rank[a]]
for f, t in upward:
    print(f"upward: {f} -> {t}")

def circles(graph):
    # Tarjan's strongly connected components; each component of more than one node is a circle.
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]
    def visit(v):
        index[v] = low[v] = counter[0]; counter[0] += 1
        stack.append(v); on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w); low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop(); on.discard(w); comp.append(w)
                if w == v: break
            if len(comp) > 1: found.append(sorted(comp))
    sys.setrecursionlimit(10000)
    for v in list(graph):
        if v not in index: visit(v)
    return found

# A circle inside one folder is that folder's own business (a private header and the file
# that implements it); the order only cares about circles that cross folders.
unit_circles = [c for c in circles(edges) if len({folder_of(u + ".h") for u in c}) > 1]
for c in unit_circles:
    print("unit circle:", " ".join(c))
folder_edges = {}
for _, _, a, b in arrows:
    folder_edges.setdefault(a, set()).add(b)
folder_circles = circles(folder_edges)
for c in folder_circles:
    print("folder circle:", " ".join(c))
print(f"upward arrows: {len(upward)}, unit circles: {len(unit_circles)}, "
      f"folder circles: {len(folder_circles)}")
sys.exit(1 if upward or unit_circles or folder_circles else 0)
PY
