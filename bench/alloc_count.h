// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Heap allocations (malloc, calloc, realloc, operator new) made so far by
// the whole process.
uint64_t allocation_count();
