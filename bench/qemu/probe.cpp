// SPDX-License-Identifier: MIT
// Known work between the markers the counting plugin looks for, so that
// check_plugin.py can hold its counts to exact figures: a loop of two
// instructions a turn run for two lengths, a 64-bit division (a libgcc_s
// helper on armel), and a second thread whose spinning must not count.
#include <cstdint>
#include <thread>

#if !defined(__arm__)
#error "the probe counts 32-bit ARM instructions"
#endif

volatile unsigned marks = 0;
extern "C" __attribute__((noinline)) void volley_unit_begin() { marks = marks + 1; }
extern "C" __attribute__((noinline)) void volley_unit_end() { marks = marks + 2; }

// n turns of "subs, bne": 2n instructions and a constant entry and exit.
extern "C" __attribute__((noinline)) void spin(unsigned n) {
    asm volatile("1: subs %0, %0, #1\n\tbne 1b" : "+r"(n) : : "cc");
}

volatile int64_t dividend = INT64_C(0x123456789ab);
volatile int32_t divisor = 7;
volatile int64_t quotient = 0;

int main() {
    // Bound now: the first call of a library function runs the dynamic
    // loader's lazy binding, which jumps into the function from the loader.
    quotient = dividend / divisor;
    volley_unit_begin();  // unit 1: a thousand turns
    spin(1000);
    volley_unit_end();
    volley_unit_begin();  // unit 2: a hundred thousand turns
    spin(100000);
    volley_unit_end();
    volley_unit_begin();  // unit 3: one division
    quotient = dividend / divisor;
    volley_unit_end();
    std::thread other([] { spin(1000000); });
    volley_unit_begin();  // unit 4: waits for a million turns on another thread
    other.join();
    volley_unit_end();
    return 0;
}
