# SPDX-License-Identifier: MIT
# 32-bit ARM, Debian's armhf (ARMv7, hardware floating point): the Raspberry
# Pi and other boards running Debian (make package ARCH=armhf).
#   scripts/make-sysroot.sh armhf
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VOLLEY_ARM_ARCH armhf)
set(VOLLEY_ARM_TRIPLET arm-linux-gnueabihf)
# -Wno-psabi: see toolchain-armel.cmake.
set(VOLLEY_ARM_FLAGS "-Wno-psabi")
set(VOLLEY_ARM_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-arm.cmake)
