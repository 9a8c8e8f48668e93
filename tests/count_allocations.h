// SPDX-License-Identifier: MIT
// Counts every heap allocation of the process, whoever makes it (the game,
// the C++ library, SDL): under AddressSanitizer through its allocator hooks
// (malloc cannot be replaced there), otherwise by replacing malloc, calloc
// and realloc with counting forwarders to the C library's allocator
// (operator new allocates through malloc, so it is counted too).
//
// This defines those functions: include it in exactly one source file of a
// program (the no-allocation test, the benchmarks).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {
std::atomic<uint64_t> allocations{0};
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
void on_malloc(const volatile void*, size_t) { allocations.fetch_add(1, std::memory_order_relaxed); }
void on_free(const volatile void*) {}
}  // namespace
// Nonzero once the counting is in place.
const int allocation_hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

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
const int allocation_hooks_installed = 1;
#endif

// Heap allocations made so far by the whole process.
uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }
