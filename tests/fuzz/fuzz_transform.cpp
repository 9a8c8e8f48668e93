// SPDX-License-Identifier: MIT
// Transform lists: an initial list and then a delta list from the same text.
#include <cstdio>
#include <cstdlib>

#include "console/config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(write_input(data, size), "r");
    if (!file) std::abort();
    Matrix* list = nullptr;
    int32_t count = 0;
    read_matrix_list(list, count, "end initial", file);
    if (count < 0 || count > MAX_LIST_MATRICES) std::abort();
    // Touch every element the count promises.
    volatile uint32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum = sum + static_cast<uint32_t>(list[i].m[3][3]);
    read_matrix_list(list, count, "end deltas", file);
    std::free(list);
    std::fclose(file);
    return 0;
}
