#!/usr/bin/env python3
"""Writes 200 MB of printable log lines with some multi-byte characters, as a busy log would look.

Usage: make-bench-text.py PATH
"""
import sys

LINE = "%08d 2024-05-01T12:00:00 INFO servicio=facturación usuario=ñandú estado=ok latencia=12ms €\n"

with open(sys.argv[1], "w", encoding="utf-8") as f:
    i, size = 0, 0
    while size < 200 * 1000 * 1000:
        s = LINE % i
        f.write(s)
        size += len(s.encode())
        i += 1
