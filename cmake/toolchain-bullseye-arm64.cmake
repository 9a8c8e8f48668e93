# SPDX-License-Identifier: MIT
# The handheld port's 64-bit ARM build: runs on bullseye's userland and later.
#   scripts/make-sysroot.sh bullseye-arm64
#   cmake -S . -B build-port-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-bullseye-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VOLLEY_ARM_ARCH bullseye-arm64)
set(VOLLEY_ARM_TRIPLET aarch64-linux-gnu)
set(VOLLEY_ARM_FLAGS "")
set(VOLLEY_ARM_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-arm.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-bullseye.cmake)
