// SPDX-License-Identifier: MIT
// The benchmarks count allocations with the same hooks as the no-allocation
// test.
#include "alloc_count.h"

#include "../tests/count_allocations.h"
