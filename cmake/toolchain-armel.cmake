# SPDX-License-Identifier: MIT
# 32-bit ARM, Debian's armel: ARMv5TE with software floating point, the
# nearest Debian has to the console's ARM920T; the game's code in ARM state.
#   scripts/make-sysroot.sh armel
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armel.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VOLLEY_ARM_ARCH armel)
set(VOLLEY_ARM_TRIPLET arm-linux-gnueabi)
# -Wno-psabi: GCC's notes that the passing of some arguments changed in GCC
# 7.1 concern only objects made by older compilers, and Debian's armel
# libraries are all made by GCC 12.
set(VOLLEY_ARM_FLAGS "-marm -march=armv5te -Wno-psabi")
set(VOLLEY_ARM_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-arm.cmake)
