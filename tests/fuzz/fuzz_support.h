// SPDX-License-Identifier: MIT
// Shared helpers of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the input to this process's scratch file and returns its path.
const char* write_input(const uint8_t* data, size_t size);
