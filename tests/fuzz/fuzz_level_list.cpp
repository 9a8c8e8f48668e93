// SPDX-License-Identifier: MIT
// Level list (campaign) files.
#include <cstdlib>
#include <cstring>

#include "console/config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LevelNames table;
    int32_t count = -1;
    read_level_list(write_input(data, size), table, count);
    if (count < 0 || count > MAX_LEVELS) std::abort();
    for (int32_t i = 0; i < count; ++i)
        if (std::strlen(table[i]) > 254) std::abort();
    return 0;
}
