# SPDX-License-Identifier: MIT
"""Checks the counting plugin (insn_count.c) on the probe (probe.cpp), as
scripts/arm_cost.sh uses it: markers found by offset through functions.py,
units counted exactly, libgcc_s's helpers charged to their caller, another
thread left uncounted; and a run stopped at the Nth start of a function (the
start-up count of scripts/waits.sh). Run by ctest in the armel build (label
arm).

    python3 bench/qemu/check_plugin.py QEMU SYSROOT PROBE TRIPLET WORKDIR
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import functions  # noqa: E402


def main():
    qemu, sysroot, probe, triplet, work = sys.argv[1:6]
    probe = os.path.realpath(probe)
    os.makedirs(work, exist_ok=True)
    plugin = os.path.join(work, 'insn_count.so')
    subprocess.run(['cc', '-shared', '-fPIC', '-O2', '-o', plugin, os.path.join(HERE, 'insn_count.c')], check=True)
    table = functions.functions(probe, triplet)
    offsets = {name: offset for offset, _, name in table}
    for marker in ('volley_unit_begin', 'volley_unit_end', 'spin'):
        if marker not in offsets:
            sys.exit('check_plugin: %s not in the symbol table of %s' % (marker, probe))
    listing = os.path.join(work, 'functions')
    with open(listing, 'w') as f:
        for offset, size, name in table:
            f.write('%x %x %s\n' % (offset, size, name))
    out = os.path.join(work, 'counts')
    arguments = 'out=%s,program=%s,begin=0x%x,end=0x%x,functions=%s' % (
        out, probe, offsets['volley_unit_begin'], offsets['volley_unit_end'], listing)
    subprocess.run([qemu, '-L', sysroot, '-plugin', os.path.join(work, 'insn_count.so') + ',' + arguments, probe],
                   check=True)

    units, helpers, spin = {}, {}, None
    for line in open(out):
        if line.startswith('unit '):
            fields = line.rstrip('\n').split('\t')
            k, total = (int(v) for v in fields[0].split()[1:3])
            units[k] = total
            for f in fields[1:]:
                path, count = f.rsplit('=', 1)
                if path == 'helpers':
                    helpers[k] = int(count)
                elif 'libgcc_s' in path:
                    sys.exit('check_plugin: libgcc_s counted on its own in unit %d: %s' % (k, line))
        elif line.startswith('function spin '):
            spin = [int(v) for v in line.split()[2:]]
    print('check_plugin: units %s, helpers %s, spin %s' % (units, helpers, spin))
    failures = []
    if sorted(units) != [1, 2, 3, 4]:
        failures.append('units counted: %s, wanted 1 to 4' % sorted(units))
    else:
        # The same call with 99,000 more turns of two instructions (loading
        # the larger count may take the compiler another instruction or two).
        if abs(units[2] - units[1] - 2 * 99000) > 2:
            failures.append('unit 2 - unit 1 = %d, wanted %d' % (units[2] - units[1], 2 * 99000))
        if not 0 < helpers.get(3, 0) < units[3]:
            failures.append('the division\'s helpers: %s of %d' % (helpers.get(3), units[3]))
        if helpers.get(1, 0) != 0:
            failures.append('helpers in the loop: %s' % helpers.get(1))
        # The other thread's two million instructions stay out.
        if units[4] >= 1000000:
            failures.append('unit 4 counted the other thread: %d' % units[4])
    # spin ran in units 1 and 2 (and uncounted on the other thread), the
    # second time the busiest: its two calls differ by the 99,000 turns alone,
    # whatever its entry and exit cost.
    if spin is None or spin[1] - (spin[0] - spin[1]) != 2 * 99000:
        failures.append('spin counted %s: its second call not 2 x 99,000 more than its first' % spin)
    # Stopped at the first and at the second end of a unit: everything since
    # exec, the second time unit 2's hundred thousand turns more, and the
    # program ends there (no report of its end, nothing after).
    stopped = []
    for n in (1, 2):
        out = os.path.join(work, 'stopped%d' % n)
        arguments = 'out=%s,program=%s,stop=0x%x,stops=%d' % (out, probe, offsets['volley_unit_end'], n)
        run = subprocess.run([qemu, '-L', sysroot, '-plugin', os.path.join(work, 'insn_count.so') + ',' + arguments,
                              probe])
        lines = open(out).read().splitlines()
        totals = [int(line.split('\t')[0].split()[1]) for line in lines if line.startswith('startup ')]
        if run.returncode != 0 or len(totals) != 1 or any(line.startswith('units ') for line in lines):
            failures.append('stops=%d: status %d, report %s' % (n, run.returncode, lines))
        else:
            stopped.append(totals[0])
    print('check_plugin: stopped at the first and second unit end after %s instructions' % stopped)
    if len(stopped) == 2 and not 2 * 99000 < stopped[1] - stopped[0] - 2 * 1000 < 2 * 99000 + 100:
        failures.append('between the stops %d instructions, wanted 2 x 100,000 and a few' % (stopped[1] - stopped[0]))
    for failure in failures:
        print('check_plugin: ' + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
