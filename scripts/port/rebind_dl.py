#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Lets a library built on glibc 2.34 or later load on an older glibc when
the only newer symbols it imports are the dynamic loader's functions.

glibc 2.34 moved dlopen, dlsym, dlclose and dlerror from libdl into libc and
gave them a new version there; the old versions stay in libc for programs
made before. Here the library's need of libc's newer version is renamed to
the oldest version it already needs from libc (the architecture's first),
which names those same functions in libdl on older systems and in libc on
newer ones. Any other symbol at a rebound version stops it: only functions
whose old version has the same behaviour may be rebound.

    rebind_dl.py LIBRARY MAX_VERSION     (e.g. GLIBC_2.31)
"""
import struct
import sys

DL_FUNCTIONS = {"dlopen", "dlsym", "dlclose", "dlerror", "dlvsym", "dladdr", "dladdr1", "dlinfo"}
SHT_DYNSYM, SHT_VERNEED, SHT_VERSYM = 11, 0x6FFFFFFE, 0x6FFFFFFF


def elf_hash(name):
    h = 0
    for c in name.encode():
        h = ((h << 4) + c) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h ^= g >> 24
        h &= ~g & 0xFFFFFFFF
    return h


def version_key(name):
    return tuple(int(p) for p in name.split("_", 1)[1].split("."))


def fail(message):
    sys.exit("rebind_dl: " + message)


def main():
    if len(sys.argv) != 3:
        fail("usage: rebind_dl.py LIBRARY MAX_VERSION")
    path, limit = sys.argv[1], version_key(sys.argv[2])
    data = bytearray(open(path, "rb").read())
    if data[:4] != b"\x7fELF" or data[5] != 1:
        fail(f"{path}: not a little-endian ELF file")
    wide = data[4] == 2
    if wide:
        shoff, = struct.unpack_from("<Q", data, 0x28)
        shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    else:
        shoff, = struct.unpack_from("<I", data, 0x20)
        shentsize, shnum = struct.unpack_from("<HH", data, 0x2E)
    sections = []
    for i in range(shnum):
        at = shoff + i * shentsize
        if wide:
            _, kind, _, _, off, size, link, _, _, entsize = struct.unpack_from("<IIQQQQIIQQ", data, at)
        else:
            _, kind, _, _, off, size, link, _, _, entsize = struct.unpack_from("<IIIIIIIIII", data, at)
        sections.append((kind, off, size, link, entsize))

    def section(kind):
        found = [s for s in sections if s[0] == kind]
        if len(found) != 1:
            fail(f"{path}: expected one section of type {kind:#x}, found {len(found)}")
        return found[0]

    _, vn_off, _, vn_link, _ = section(SHT_VERNEED)
    strtab = sections[vn_link][1]

    def string(offset):
        end = data.index(b"\0", strtab + offset)
        return data[strtab + offset:end].decode()

    # The libc entry's versions: index -> (aux offset, name), and its oldest.
    rebound, oldest = {}, None
    at = vn_off
    while True:
        _, count, file_name, aux, following = struct.unpack_from("<HHIII", data, at)
        if string(file_name) == "libc.so.6":
            a = at + aux
            for _ in range(count):
                _, _, other, name, step = struct.unpack_from("<IHHII", data, a)
                version = string(name)
                if version.startswith("GLIBC_2."):
                    if oldest is None or version_key(version) < version_key(string(oldest[1])):
                        oldest = (a, name)
                    if version_key(version) > limit:
                        rebound[other] = (a, version)
                a += step
        if not following:
            break
        at += following
    if not rebound:
        print(f"rebind_dl: {path} needs nothing newer than {sys.argv[2]} from libc")
        return
    if oldest is None or version_key(string(oldest[1])) > limit:
        fail(f"{path}: no version of libc old enough to rebind to")

    # Only the loader's functions may sit at a rebound version.
    _, sym_off, sym_size, sym_link, sym_entsize = section(SHT_DYNSYM)
    _, versym_off, _, _, _ = section(SHT_VERSYM)
    dynstr = sections[sym_link][1]
    moved = []
    for i in range(sym_size // sym_entsize):
        index, = struct.unpack_from("<H", data, versym_off + 2 * i)
        if index & 0x7FFF in rebound:
            name_at, = struct.unpack_from("<I", data, sym_off + i * sym_entsize)
            name = data[dynstr + name_at:data.index(b"\0", dynstr + name_at)].decode()
            if name not in DL_FUNCTIONS:
                fail(f"{path}: {name}@{rebound[index & 0x7FFF][1]} is not one of the loader's functions")
            moved.append(f"{name}@{rebound[index & 0x7FFF][1]}")

    target = string(oldest[1])
    for a, _ in rebound.values():
        struct.pack_into("<I", data, a, elf_hash(target))
        struct.pack_into("<I", data, a + 8, oldest[1])
    open(path, "wb").write(data)
    print(f"rebind_dl: {path}: {', '.join(sorted(moved))} now at {target}")


if __name__ == "__main__":
    main()
