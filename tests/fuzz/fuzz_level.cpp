// SPDX-License-Identifier: MIT
// Level files, run from a directory holding the sprite file the seeds name.
#include <cstdlib>

#include "console/config.h"
#include "console/level.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Level level{};
    int result = read_level(write_input(data, size), level);
    if (result == 0) {
        // Every change and every sprite has the same chain length.
        const int32_t n = level.nchanges > 0 ? level.changes[0].nmatrices : 0;
        for (int32_t i = 0; i < level.nchanges; ++i) {
            const Change& change = level.changes[i];
            if (change.nmatrices != n || change.sprite < 0 || change.sprite >= level.nsprites) std::abort();
            volatile uint32_t sum = 0;
            for (int32_t k = 0; k < n; ++k)
                sum = sum + static_cast<uint32_t>(change.initial[k].m[3][3]) +
                      static_cast<uint32_t>(change.deltas[k].m[3][3]);
        }
        for (int32_t i = 0; i < level.nsprites; ++i) {
            const Sprite& sprite = level.sprites[i];
            if (sprite.nmatrices != n) std::abort();
            for (int32_t k = 0; k < n; ++k)
                sprite.msprites[k] = sprite.mdeltas[k] = level.changes[0].initial[k];  // room for n
        }
    }
    free_level(level);
    return 0;
}
