// SPDX-License-Identifier: MIT
#include "fixed.h"

Fixed sqrtfx(Fixed a) {
    Fixed g = static_cast<Fixed>(static_cast<uint32_t>(a) + 65536u) >> 1;
    for (int i = 0; i < 6; ++i) {
        // A zero estimate (from arguments of -1.0 and the like) has no
        // meaningful next step; the root of such an argument is taken as 0.
        if (g == 0) return 0;
        g = fixadd(g, fixdiv(a, g)) >> 1;
    }
    return g;
}

namespace {
// Same recurrence as the classic C library's simple generator, kept here so
// the sequence never depends on the platform.
uint32_t random_state = 1;
}  // namespace

int32_t next_random() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int32_t>((random_state >> 1) & 0x7fffffffu);
}

void seed_random(uint32_t seed) { random_state = seed; }

uint32_t random_state_now() { return random_state; }
