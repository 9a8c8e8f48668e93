# SPDX-License-Identifier: MIT
"""The functions of an ARM program as the counting plugin (insn_count.c) sees
them: by offset in the program's file, not by address, since a position-
independent program is loaded anywhere. Prints one line per function,
OFFSET SIZE NAME (hex, demangled), and fails when a marker is missing.

    python3 bench/qemu/functions.py PROGRAM TRIPLET [MARKER...]
"""
import subprocess
import sys


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.splitlines()


def functions(program, triplet):
    """(offset, size, name) of every function with a size in the symbol table."""
    segments = []
    for line in run(triplet + '-readelf', '-lW', program):
        f = line.split()
        if f and f[0] == 'LOAD':
            segments.append((int(f[2], 16), int(f[1], 16), int(f[4], 16)))  # address, offset, size in the file
    found = []
    for line in run(triplet + '-nm', '--defined-only', '-S', '-C', program):
        f = line.split(None, 3)
        # ARM's mapping symbols ($a, $d) mark code and data, not functions.
        if len(f) < 4 or f[2] not in 'tTwW' or f[3].startswith('$'):
            continue
        address, size = int(f[0], 16) & ~1, int(f[1], 16)  # Thumb functions have the low bit set
        for start, offset, length in segments:
            if size > 0 and start <= address < start + length:
                found.append((address - start + offset, size, f[3]))
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit('usage: functions.py PROGRAM TRIPLET [MARKER...]')
    program, triplet, markers = sys.argv[1], sys.argv[2], sys.argv[3:]
    found = functions(program, triplet)
    names = {name for _, _, name in found}
    for marker in markers:
        if marker not in names:
            sys.exit('functions.py: %s not in the symbol table of %s' % (marker, program))
    for offset, size, name in found:
        print('%x %x %s' % (offset, size, name))


if __name__ == '__main__':
    main()
