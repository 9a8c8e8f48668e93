// SPDX-License-Identifier: MIT
// 16.16 fixed-point numbers and the game's own pseudo-random generator.
#pragma once

#include <cstdint>

using Fixed = int32_t;

constexpr Fixed FIXED_ONE = 65536;

constexpr Fixed int_to_fixed(int32_t v) { return static_cast<Fixed>(static_cast<uint32_t>(v) << 16); }
constexpr int32_t fixed_int(Fixed v) { return v >> 16; }  // arithmetic: rounds toward minus infinity

// 64-bit product shifted right arithmetically by 16, low 32 bits kept.
inline Fixed fixmul(Fixed a, Fixed b) {
    return static_cast<Fixed>((static_cast<int64_t>(a) * static_cast<int64_t>(b)) >> 16);
}

// Quotient rounding toward zero; the divisor must not be 0.
inline Fixed fixdiv(Fixed a, Fixed b) {
    return static_cast<Fixed>((static_cast<int64_t>(a) * 65536) / static_cast<int64_t>(b));
}

// Wrap-around sum without signed overflow.
inline Fixed fixadd(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline Fixed fixsub(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline Fixed fixneg(Fixed a) { return static_cast<Fixed>(0u - static_cast<uint32_t>(a)); }

Fixed sqrtfx(Fixed a);

// The game's own generator: a fixed start state, so explosions and the demo's
// cubes are the same on every platform and every run. Yields 0 .. 2^31-1.
int32_t next_random();
void seed_random(uint32_t seed);  // tests and replays only; the game never reseeds
// The generator's state now: a replay notes it before its level is read,
// since the explosions pre-rendered at load draw from it.
uint32_t random_state_now();
