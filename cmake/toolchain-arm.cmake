# SPDX-License-Identifier: MIT
# What the ARM toolchain files share. They set, before including this:
#   VOLLEY_ARM_ARCH     Debian's architecture (armel, arm64): the sysroot is
#                       build-sysroot/${VOLLEY_ARM_ARCH}, made by
#                       scripts/make-sysroot.sh ${VOLLEY_ARM_ARCH}
#   VOLLEY_ARM_TRIPLET  the GNU triplet of Debian's cross compilers and of
#                       the sysroot's library folders
#   VOLLEY_ARM_FLAGS    code generation flags, for every C and C++ file
#   VOLLEY_ARM_QEMU     the qemu-user program that runs the built programs
# VOLLEY_SYSROOT (cache or environment) puts the sysroot elsewhere.
set(CMAKE_SYSTEM_NAME Linux)

if(NOT VOLLEY_SYSROOT)
  if(DEFINED ENV{VOLLEY_SYSROOT})
    set(VOLLEY_SYSROOT $ENV{VOLLEY_SYSROOT})
  else()
    get_filename_component(VOLLEY_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-sysroot/${VOLLEY_ARM_ARCH} ABSOLUTE)
  endif()
endif()
if(NOT EXISTS ${VOLLEY_SYSROOT}/.volley-sysroot)
  message(FATAL_ERROR "No ${VOLLEY_ARM_ARCH} sysroot at ${VOLLEY_SYSROOT}: run scripts/make-sysroot.sh ${VOLLEY_ARM_ARCH}")
endif()
set(VOLLEY_SYSROOT ${VOLLEY_SYSROOT} CACHE PATH "sysroot of the ${VOLLEY_ARM_ARCH} build")
set(CMAKE_SYSROOT ${VOLLEY_SYSROOT})

set(CMAKE_C_COMPILER ${VOLLEY_ARM_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOLLEY_ARM_TRIPLET}-g++)
set(CMAKE_C_FLAGS_INIT "${VOLLEY_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${VOLLEY_ARM_FLAGS}")

# Libraries, headers and CMake packages from the sysroot only; programs
# (pkg-config) from the machine.
set(CMAKE_FIND_ROOT_PATH ${VOLLEY_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VOLLEY_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} "${VOLLEY_SYSROOT}/usr/lib/${VOLLEY_ARM_TRIPLET}/pkgconfig:${VOLLEY_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The built programs run under qemu-user with the sysroot's libraries and
# dynamic loader (no binfmt registration needed): the test discovery at
# build time and every test ctest runs.
find_program(VOLLEY_QEMU ${VOLLEY_ARM_QEMU})
if(NOT VOLLEY_QEMU)
  message(FATAL_ERROR "${VOLLEY_ARM_QEMU} not found (package qemu-user; scripts/install-deps.sh installs it)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${VOLLEY_QEMU} -L ${VOLLEY_SYSROOT})
