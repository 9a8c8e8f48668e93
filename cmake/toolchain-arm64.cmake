# SPDX-License-Identifier: MIT
# 64-bit ARM, Debian's arm64 (AArch64): today's handhelds and boards.
#   scripts/make-sysroot.sh arm64
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VOLLEY_ARM_ARCH arm64)
set(VOLLEY_ARM_TRIPLET aarch64-linux-gnu)
set(VOLLEY_ARM_FLAGS "")
set(VOLLEY_ARM_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-arm.cmake)
