#!/usr/bin/env python3
"""The folders of app/ui (theme, widgets, dialogs, layouts, pages, router) include one another in
one direction only. Reads the #include lines, prints which folder includes which, and fails on a
cycle, naming the files that make it. The build cannot refuse these (they are one library).
Quiet when all is well. Usage: scripts/check-ui-folders.py [APPDIR, default app] [--edges]"""
import os, re, sys
args = [a for a in sys.argv[1:] if not a.startswith('--')]
app = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'app')
show_edges = '--edges' in sys.argv
inc = re.compile(r'^\s*#\s*include\s+"(ui/[^"]+)"', re.M)
def folder(p):
    parts = p.split('/')
    # ui/x.h -> ui (root); ui/layouts/auth/X.h -> ui/layouts
    return 'ui' if len(parts) == 2 else '/'.join(parts[:2])
edges = {}
detail = {}
for root, _, fs in os.walk(os.path.join(app, 'ui')):
    for f in fs:
        if not f.endswith(('.h', '.cpp')): continue
        full = os.path.join(root, f)
        rel = os.path.relpath(full, app)
        src = folder(rel)
        for m in inc.finditer(open(full, encoding='utf-8').read()):
            dst = folder(m.group(1))
            if dst != src:
                edges.setdefault(src, set()).add(dst)
                detail.setdefault((src, dst), []).append(f"{rel} -> {m.group(1)}")
if show_edges:
    for s in sorted(edges):
        print(s, '->', ', '.join(sorted(edges[s])))
# The root composition files may include anything; cycles are searched among the sub-folders.
g = {s: {d for d in ds if d != 'ui'} for s, ds in edges.items() if s != 'ui'}
color = {}; cycles = []
def dfs(u, stack):
    color[u] = 1; stack.append(u)
    for v in sorted(g.get(u, ())):
        if color.get(v) == 1: cycles.append(stack[stack.index(v):] + [v])
        elif not color.get(v): dfs(v, stack)
    stack.pop(); color[u] = 2
for n in sorted(g):
    if not color.get(n): dfs(n, [])
if cycles:
    for c in cycles:
        print('CYCLE:', ' -> '.join(c))
        for a, b in zip(c, c[1:]):
            for line in detail[(a, b)]: print('    ', line)
    sys.exit(1)
