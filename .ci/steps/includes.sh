#!/usr/bin/env bash
# The include graph of the product code: no cycles; common/ at the bottom;
# nothing in the product folders includes test support; the library's part
# (common's library files, the converter's core, lib/) never includes the
# programs' part (reports, start-up, command lines).
set -euo pipefail
cd "$(dirname "$0")/../.."
/usr/bin/env python3 - <<'PY'
import pathlib, re, sys

product = ["common", "runemap", "runeform", "lib", "include"]
program_only = {"common/diag.h", "common/startup.h", "runemap/cli.h", "runemap/map_list.h",
                "runeform/cli.h", "runeform/encoders.h"}
program_files = {"common/diag.cc", "common/startup.cc", "runemap/cli.cc", "runemap/map_list.cc",
                 "runemap/main.cc", "runeform/cli.cc", "runeform/encoders.cc", "runeform/main.cc"}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
graph, findings = {}, []
for d in product:
    for f in sorted(pathlib.Path(d).glob("*.[ch]*")):
        name = str(f)
        if name.endswith(("_test.cc",)):
            continue
        deps = include.findall(f.read_text())
        graph[name] = [x for x in deps if x != "runemap.h"] + (["include/runemap.h"] if "runemap.h" in deps else [])
        for dep in deps:
            if dep.startswith("tests/"):
                findings.append(f"{name} includes test support {dep}")
            if name.startswith("common/") and not dep.startswith("common/"):
                findings.append(f"{name} (common/) includes {dep}")
            if dep in program_only and name not in program_files and name not in program_only:
                findings.append(f"{name} (library) includes the programs' {dep}")

# Header cycles: a path that comes back to where it started.
def visit(node, stack, seen):
    if node in stack:
        findings.append("include cycle: " + " -> ".join(stack[stack.index(node):] + [node]))
        return
    if node in seen:
        return
    seen.add(node)
    for dep in graph.get(node, []):
        visit(dep, stack + [node], seen)

seen = set()
for node in graph:
    visit(node, [], seen)
for f in findings:
    print(f)
if findings:
    sys.exit(1)
print(f"include graph: {len(graph)} files, no cycles, dependencies point down")
PY
