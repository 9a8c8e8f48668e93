# SPDX-License-Identifier: MIT
# The handheld port's 32-bit ARM build (ARMv7 with hardware floating point,
# Debian's armhf): runs on bullseye's userland and later.
#   scripts/make-sysroot.sh bullseye-armhf
#   cmake -S . -B build-port-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-bullseye-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VOLLEY_ARM_ARCH bullseye-armhf)
set(VOLLEY_ARM_TRIPLET arm-linux-gnueabihf)
# -Wno-psabi: see toolchain-armel.cmake.
set(VOLLEY_ARM_FLAGS "-Wno-psabi")
set(VOLLEY_ARM_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-arm.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-bullseye.cmake)
