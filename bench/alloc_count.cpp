// Counts every heap allocation of the process: malloc, calloc and realloc
// are replaced by counting forwarders to the C library's own allocator
// (operator new allocates through malloc, so it is counted too). Linked only
// into the benchmarks, which are never built with a sanitizer.
#include "alloc_count.h"

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<uint64_t> allocations{0};
}

uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }

extern "C" {

void* malloc(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

void free(void* p) { __libc_free(p); }
}
