// SPDX-License-Identifier: MIT
// A QEMU TCG plugin (qemu-user) that counts the guest instructions executed,
// by the loaded object they belong to (the program, libSDL, libc, ...), and
// prints one line per object at exit:
//     insns OBJECT-PATH COUNT
// Debian ships no qemu-plugin.h, so the few declarations the counting needs
// are written here from QEMU's documented plugin API, version 1 (QEMU 7.2,
// the version of Debian's qemu-user in bookworm).
//
//   gcc -shared -fPIC -O2 -o insn_count.so insn_count.c
//   qemu-arm -L SYSROOT -plugin ./insn_count.so PROGRAM ARGS...
//
// An instruction's object is found once, when QEMU translates its block:
// the host address QEMU loaded the guest code at is looked up in this
// process's own /proc/self/maps (read again when a library was loaded since).
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// ---- QEMU plugin API, version 1 (include/qemu/qemu-plugin.h of QEMU 7.2)
typedef uint64_t qemu_plugin_id_t;
typedef struct {
    const char* target_name;
    struct {
        int min;
        int cur;
    } version;
    bool system_emulation;
    union {
        struct {
            int smp_vcpus;
            int max_vcpus;
        } system;
    };
} qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb* tb, enum qemu_plugin_op op, void* ptr,
                                              uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t idx);
void* qemu_plugin_insn_haddr(const struct qemu_plugin_insn* insn);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
void qemu_plugin_outs(const char* string);
__attribute__((visibility("default"))) int qemu_plugin_version = 1;
// ---- end of the API

#define MAX_OBJECTS 256

struct object {
    char path[512];
    uint64_t count;  // instructions executed; added to inline by the translated code
};
static struct object objects[MAX_OBJECTS];
static int nobjects = 1;  // objects[0]: anonymous memory and anything unnamed

struct range {
    uintptr_t from, to;
    int object;
};
static struct range ranges[4096];
static int nranges = 0;

static int object_named(const char* path) {
    for (int i = 1; i < nobjects; ++i)
        if (strcmp(objects[i].path, path) == 0) return i;
    if (nobjects == MAX_OBJECTS) return 0;
    snprintf(objects[nobjects].path, sizeof objects[nobjects].path, "%s", path);
    return nobjects++;
}

static void read_maps(void) {
    FILE* f = fopen("/proc/self/maps", "r");
    if (f == NULL) return;
    nranges = 0;
    char line[1024];
    while (fgets(line, sizeof line, f) != NULL && nranges < (int)(sizeof ranges / sizeof ranges[0])) {
        unsigned long from, to;
        char perms[8];
        int at = 0;
        // Any mapping: QEMU maps the guest's code without execute permission.
        if (sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &from, &to, perms, &at) < 3) continue;
        char* path = line + at;
        path[strcspn(path, "\n")] = '\0';
        ranges[nranges].from = from;
        ranges[nranges].to = to;
        ranges[nranges].object = *path == '/' ? object_named(path) : 0;
        ++nranges;
    }
    fclose(f);
}

// The most specific mapping wins: QEMU reserves the guest's whole address
// space as one anonymous mapping, and the loaded objects lie inside it.
static int object_at(uintptr_t host) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < nranges; ++i)
            if (host >= ranges[i].from && host < ranges[i].to && ranges[i].object != 0) return ranges[i].object;
        read_maps();  // a library loaded since the last look
    }
    return 0;
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0) return;
    const int object = object_at((uintptr_t)qemu_plugin_insn_haddr(qemu_plugin_tb_get_insn(tb, 0)));
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &objects[object].count, n);
}

static void on_exit_report(qemu_plugin_id_t id, void* p) {
    (void)id;
    (void)p;
    char line[600];
    for (int i = 0; i < nobjects; ++i) {
        if (objects[i].count == 0) continue;
        snprintf(line, sizeof line, "insns %s %llu\n", i == 0 ? "[anonymous]" : objects[i].path,
                 (unsigned long long)objects[i].count);
        qemu_plugin_outs(line);
    }
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                                               char** argv) {
    (void)argc;
    (void)argv;
    if (info->system_emulation) return -1;  // counts the user-mode emulator's one process
    read_maps();
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_exit_report, NULL);
    return 0;
}
