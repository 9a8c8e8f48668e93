// SPDX-License-Identifier: MIT
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Rewrites one scratch file per process, named by its pid, for each input. The returned pointer
// stays valid because the path is static.
const char* write_input(const uint8_t* data, size_t size) {
    static const std::string path = "fuzz_input_" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path.c_str();
}
