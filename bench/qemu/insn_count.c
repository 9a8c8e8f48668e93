// SPDX-License-Identifier: MIT
// A QEMU TCG plugin (qemu-user) that counts the guest instructions executed
// by the program's main thread, by the loaded object they belong to (the
// program, libSDL, libc, ...), and prints one line per object at exit:
//     insns OBJECT-PATH COUNT
// Debian ships no qemu-plugin.h, so the few declarations the counting needs
// are written here from QEMU's documented plugin API, version 1 (QEMU 7.2,
// the version of Debian's qemu-user in bookworm).
//
//   gcc -shared -fPIC -O2 -o insn_count.so insn_count.c
//   qemu-arm -L SYSROOT -plugin ./insn_count.so[,ARG=VALUE...] PROGRAM ARGS...
//
// Arguments (offsets are file offsets in the program's ELF file, decimal or
// 0x-hex, as scripts/arm_cost.sh works them out from its symbol table):
//   out=FILE         write the report there (otherwise QEMU's log: -d plugin)
//   program=PATH     the program's file, as the kernel names it (absolute)
//   begin=OFFSET     a function the program calls where a unit of work starts
//   end=OFFSET       and where it ends; every unit is reported on its own:
//                        unit K TOTAL OBJECT-PATH=COUNT ...
//   functions=FILE   the program's functions, one a line: OFFSET SIZE NAME;
//                    each is counted on its own (see at_exit)
//   first=K          the first unit that counts as a frame (default 1):
//                    earlier ones (a load) stay out of the busiest and the sums
//   stop=OFFSET      a function of the program; at the start of its
//   stops=N          Nth run (default 1) the counts since exec are written,
//                        startup TOTAL OBJECT-PATH=COUNT ... helpers=COUNT
//                    and the program ends there, with status 0 (the time to
//                    a first frame, of a program that would go on)
// Other threads (SDL's audio thread) run uncounted, as under callgrind.
// libgcc_s's helpers (division, which ARMv5 has no instruction for, 64-bit
// shifts, soft floating point) are charged to the object and the function
// that called them: on armel they are the caller's arithmetic. Every unit's
// line ends with the program's share of them (helpers=COUNT), and each
// function's line with its own.
//
// An instruction's object is found once, when QEMU translates its block:
// the host address QEMU loaded the guest code at is looked up in this
// process's own /proc/self/maps (read again when a library was loaded since).
// A block starts at a branch target and ends at a branch, so it lies within
// one function.
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn* insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t idx);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn* insn);
void* qemu_plugin_insn_haddr(const struct qemu_plugin_insn* insn);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);
void qemu_plugin_outs(const char* string);
__attribute__((visibility("default"))) int qemu_plugin_version = 1;
// ---- end of the API

#define MAX_OBJECTS 256
#define MAIN_VCPU 0  // qemu-user gives the first thread the first CPU

struct object {
    char path[512];
    uint64_t count;   // instructions executed by the main thread, helpers charged to it included
    uint64_t helped;  // of which in libgcc_s's helpers
    bool helper;      // libgcc_s itself: charged to its caller
};
static struct object objects[MAX_OBJECTS];
static int nobjects = 1;  // objects[0]: anonymous memory and anything unnamed

struct range {
    uintptr_t from, to;
    uint64_t offset;  // of the mapping in its file
    int object;
};
static struct range ranges[4096];
static int nranges = 0;

struct function {
    uint64_t offset, size;
    char* name;
    uint64_t count;    // all units and between them, helpers it called included
    uint64_t helped;   // of which in libgcc_s's helpers
    uint64_t at_unit;  // count and helped when the current unit began
    uint64_t helped_at_unit;
    uint64_t frames;  // summed over the frames
    uint64_t frames_helped;
    uint64_t busiest;  // in the busiest frame
    uint64_t busiest_helped;
};
static struct function* functions = NULL;
static size_t nfunctions = 0;

// What a translated block adds when it runs.
struct block {
    int object;
    struct function* function;  // or NULL
    uint64_t n;
};

static char program[512];
static int program_object = -1;
static uint64_t begin_offset = UINT64_MAX, end_offset = UINT64_MAX;
static unsigned first_frame = 1;
static uint64_t stop_offset = UINT64_MAX;
static unsigned stops = 1, stops_seen = 0;
static FILE* out = NULL;

static uint64_t at_unit[MAX_OBJECTS];  // object counts when the current unit began
static uint64_t helped_at_unit;        // the program's helped count then
// Who runs the helpers now: the last object outside libgcc_s, and the last
// function of the program (its calls pass through the PLT, in no function).
static int caller = 0;
static struct function* caller_function = NULL;
static bool in_unit = false;
static unsigned units = 0, frames = 0;
static uint64_t busiest_total = 0;
static unsigned busiest_unit = 0;

static void say(const char* line) {
    if (out != NULL)
        fputs(line, out);
    else
        qemu_plugin_outs(line);
}

static int object_named(const char* path) {
    for (int i = 1; i < nobjects; ++i)
        if (strcmp(objects[i].path, path) == 0) return i;
    if (nobjects == MAX_OBJECTS) return 0;
    snprintf(objects[nobjects].path, sizeof objects[nobjects].path, "%s", path);
    const char* base = strrchr(path, '/');
    objects[nobjects].helper = strncmp(base != NULL ? base + 1 : path, "libgcc_s.", 9) == 0;
    if (program[0] != '\0' && strcmp(path, program) == 0) program_object = nobjects;
    return nobjects++;
}

static void read_maps(void) {
    FILE* f = fopen("/proc/self/maps", "r");
    if (f == NULL) return;
    nranges = 0;
    char line[1024];
    while (fgets(line, sizeof line, f) != NULL && nranges < (int)(sizeof ranges / sizeof ranges[0])) {
        unsigned long from, to;
        unsigned long long offset;
        char perms[8];
        int at = 0;
        // Any mapping: QEMU maps the guest's code without execute permission.
        if (sscanf(line, "%lx-%lx %7s %llx %*s %*s %n", &from, &to, perms, &offset, &at) < 4) continue;
        char* path = line + at;
        path[strcspn(path, "\n")] = '\0';
        ranges[nranges].from = from;
        ranges[nranges].to = to;
        ranges[nranges].offset = offset;
        ranges[nranges].object = *path == '/' ? object_named(path) : 0;
        ++nranges;
    }
    fclose(f);
}

// The most specific mapping wins: QEMU reserves the guest's whole address
// space as one anonymous mapping, and the loaded objects lie inside it.
// Gives the object and the host address's offset in its file.
static int object_at(uintptr_t host, uint64_t* offset) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < nranges; ++i)
            if (host >= ranges[i].from && host < ranges[i].to && ranges[i].object != 0) {
                *offset = host - ranges[i].from + ranges[i].offset;
                return ranges[i].object;
            }
        read_maps();  // a library loaded since the last look
    }
    return 0;
}

static struct function* function_at(uint64_t offset) {
    size_t lo = 0, hi = nfunctions;
    while (lo < hi) {  // the last function starting at or before offset
        const size_t mid = lo + (hi - lo) / 2;
        if (functions[mid].offset <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return NULL;
    struct function* f = &functions[lo - 1];
    return offset < f->offset + f->size ? f : NULL;
}

static void on_block(unsigned int vcpu, void* udata) {
    if (vcpu != MAIN_VCPU) return;
    const struct block* b = udata;
    if (objects[b->object].helper) {
        objects[caller].count += b->n;
        objects[caller].helped += b->n;
        if (caller == program_object && caller_function != NULL) {
            caller_function->count += b->n;
            caller_function->helped += b->n;
        }
        return;
    }
    objects[b->object].count += b->n;
    if (b->object != caller) caller_function = NULL;
    caller = b->object;
    if (b->function != NULL) {
        b->function->count += b->n;
        caller_function = b->function;
    }
}

static void on_begin(unsigned int vcpu, void* udata) {
    (void)udata;
    if (vcpu != MAIN_VCPU) return;
    for (int i = 0; i < nobjects; ++i) at_unit[i] = objects[i].count;
    helped_at_unit = program_object > 0 ? objects[program_object].helped : 0;
    for (size_t i = 0; i < nfunctions; ++i) {
        functions[i].at_unit = functions[i].count;
        functions[i].helped_at_unit = functions[i].helped;
    }
    in_unit = true;
}

static void on_end(unsigned int vcpu, void* udata) {
    (void)udata;
    if (vcpu != MAIN_VCPU || !in_unit) return;
    in_unit = false;
    ++units;
    uint64_t total = 0;
    for (int i = 0; i < nobjects; ++i) total += objects[i].count - at_unit[i];
    char line[800];
    snprintf(line, sizeof line, "unit %u %" PRIu64, units, total);
    say(line);
    for (int i = 0; i < nobjects; ++i) {
        const uint64_t n = objects[i].count - at_unit[i];
        if (n == 0) continue;
        snprintf(line, sizeof line, "\t%.512s=%" PRIu64, i == 0 ? "[anonymous]" : objects[i].path, n);
        say(line);
    }
    const uint64_t helped = program_object > 0 ? objects[program_object].helped - helped_at_unit : 0;
    snprintf(line, sizeof line, "\thelpers=%" PRIu64 "\n", helped);
    say(line);
    if (units < first_frame) return;
    ++frames;
    const bool busiest = total > busiest_total;
    if (busiest) {
        busiest_total = total;
        busiest_unit = units;
    }
    for (size_t i = 0; i < nfunctions; ++i) {
        const uint64_t n = functions[i].count - functions[i].at_unit;
        const uint64_t h = functions[i].helped - functions[i].helped_at_unit;
        functions[i].frames += n;
        functions[i].frames_helped += h;
        if (busiest) {
            functions[i].busiest = n;
            functions[i].busiest_helped = h;
        }
    }
}

static void on_stop(unsigned int vcpu, void* udata) {
    (void)udata;
    if (vcpu != MAIN_VCPU || ++stops_seen < stops) return;
    uint64_t total = 0;
    for (int i = 0; i < nobjects; ++i) total += objects[i].count;
    char line[800];
    snprintf(line, sizeof line, "startup %" PRIu64, total);
    say(line);
    for (int i = 0; i < nobjects; ++i) {
        if (objects[i].count == 0) continue;
        snprintf(line, sizeof line, "\t%.512s=%" PRIu64, i == 0 ? "[anonymous]" : objects[i].path, objects[i].count);
        say(line);
    }
    snprintf(line, sizeof line, "\thelpers=%" PRIu64 "\n", program_object > 0 ? objects[program_object].helped : 0);
    say(line);
    if (out != NULL) fclose(out);
    fflush(NULL);
    _exit(0);  // nothing after this point is measured, nor wanted
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    if (n == 0) return;
    uint64_t offset = 0;
    const int object = object_at((uintptr_t)qemu_plugin_insn_haddr(qemu_plugin_tb_get_insn(tb, 0)), &offset);
    struct block* b = malloc(sizeof *b);  // lives as long as the translation may run
    if (b == NULL) abort();
    b->object = object;
    b->n = n;
    b->function = NULL;
    if (object != 0 && object == program_object) {
        b->function = function_at(offset);
        // The markers: their first instruction, wherever it lies in the block.
        for (size_t i = 0; i < n; ++i) {
            struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
            if (offset == begin_offset)
                qemu_plugin_register_vcpu_insn_exec_cb(insn, on_begin, QEMU_PLUGIN_CB_NO_REGS, NULL);
            if (offset == end_offset)
                qemu_plugin_register_vcpu_insn_exec_cb(insn, on_end, QEMU_PLUGIN_CB_NO_REGS, NULL);
            if (offset == stop_offset)
                qemu_plugin_register_vcpu_insn_exec_cb(insn, on_stop, QEMU_PLUGIN_CB_NO_REGS, NULL);
            offset += qemu_plugin_insn_size(insn);
        }
    }
    qemu_plugin_register_vcpu_tb_exec_cb(tb, on_block, QEMU_PLUGIN_CB_NO_REGS, b);
}

// At exit: every object's whole count, then with markers the units and
// the frames, then for every function that ran in a frame:
//     function NAME SUM-OVER-FRAMES IN-BUSIEST-FRAME HELPERS-SUM HELPERS-BUSIEST
// (the last two: how much of the first two ran in libgcc_s's helpers)
static void at_exit(qemu_plugin_id_t id, void* p) {
    (void)id;
    (void)p;
    char line[800];
    for (int i = 0; i < nobjects; ++i) {
        if (objects[i].count == 0) continue;
        snprintf(line, sizeof line, "insns %.512s %" PRIu64 "\n", i == 0 ? "[anonymous]" : objects[i].path,
                 objects[i].count);
        say(line);
    }
    if (begin_offset != UINT64_MAX) {
        snprintf(line, sizeof line, "units %u frames %u busiest %u %" PRIu64 "\n", units, frames, busiest_unit,
                 busiest_total);
        say(line);
    }
    for (size_t i = 0; i < nfunctions; ++i) {
        if (functions[i].frames == 0) continue;
        snprintf(line, sizeof line, "function %s %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", functions[i].name,
                 functions[i].frames, functions[i].busiest, functions[i].frames_helped, functions[i].busiest_helped);
        say(line);
    }
    if (out != NULL) fclose(out);
}

static int by_offset(const void* a, const void* b) {
    const struct function* x = a;
    const struct function* y = b;
    return x->offset < y->offset ? -1 : x->offset > y->offset;
}

static bool read_functions(const char* path) {
    FILE* f = fopen(path, "r");
    if (f == NULL) return false;
    size_t room = 0;
    char line[4096];
    while (fgets(line, sizeof line, f) != NULL) {
        unsigned long long offset, size;
        int at = 0;
        if (sscanf(line, "%llx %llx %n", &offset, &size, &at) < 2 || at == 0) continue;
        if (nfunctions == room) {
            room = room == 0 ? 1024 : 2 * room;
            functions = realloc(functions, room * sizeof *functions);
            if (functions == NULL) abort();
        }
        char* name = line + at;
        name[strcspn(name, "\n")] = '\0';
        functions[nfunctions] = (struct function){.offset = offset, .size = size, .name = strdup(name)};
        ++nfunctions;
    }
    fclose(f);
    qsort(functions, nfunctions, sizeof *functions, by_offset);
    return true;
}

static bool argument(const char* arg, const char* name, const char** value) {
    const size_t n = strlen(name);
    if (strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    *value = arg + n + 1;
    return true;
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                                               char** argv) {
    if (info->system_emulation) return -1;  // counts the user-mode emulator's one process
    for (int i = 0; i < argc; ++i) {
        const char* v;
        if (argument(argv[i], "out", &v)) {
            out = fopen(v, "w");
            if (out == NULL) {
                fprintf(stderr, "insn_count: cannot write %s\n", v);
                return -1;
            }
        } else if (argument(argv[i], "program", &v)) {
            snprintf(program, sizeof program, "%s", v);
        } else if (argument(argv[i], "begin", &v)) {
            begin_offset = strtoull(v, NULL, 0);
        } else if (argument(argv[i], "end", &v)) {
            end_offset = strtoull(v, NULL, 0);
        } else if (argument(argv[i], "first", &v)) {
            first_frame = (unsigned)strtoul(v, NULL, 0);
        } else if (argument(argv[i], "stop", &v)) {
            stop_offset = strtoull(v, NULL, 0);
        } else if (argument(argv[i], "stops", &v)) {
            stops = (unsigned)strtoul(v, NULL, 0);
        } else if (argument(argv[i], "functions", &v)) {
            if (!read_functions(v)) {
                fprintf(stderr, "insn_count: cannot read %s\n", v);
                return -1;
            }
        } else {
            fprintf(stderr, "insn_count: unknown argument %s\n", argv[i]);
            return -1;
        }
    }
    if ((begin_offset != UINT64_MAX || end_offset != UINT64_MAX || stop_offset != UINT64_MAX || nfunctions > 0) &&
        program[0] == '\0') {
        fprintf(stderr, "insn_count: begin, end, stop and functions need program=PATH\n");
        return -1;
    }
    read_maps();
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}
