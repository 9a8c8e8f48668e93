# SPDX-License-Identifier: MIT
# What the bullseye toolchain files add to toolchain-arm.cmake: the game
# built against bullseye's C library (glibc 2.31) and C++ library (GCC 10's
# libstdc++, linked statically with its libgcc), compiled by the machine's
# GCC 12 cross compiler. That compiler looks in its own folders first, where
# bookworm's glibc 2.36 and GCC 12's runtime are: its headers, start files
# and libraries are put behind the sysroot's. GCC 12's libstdc++ cannot be
# used: it was made against glibc 2.36 and needs __libc_single_threaded and
# _dl_find_object, which 2.31 does not have.
set(VOLLEY_GCC_INCLUDE /usr/lib/gcc-cross/${VOLLEY_ARM_TRIPLET}/12/include)
set(VOLLEY_OLD_CXX ${VOLLEY_SYSROOT}/usr/include/c++/10)
set(VOLLEY_OLD_GCC ${VOLLEY_SYSROOT}/usr/lib/gcc/${VOLLEY_ARM_TRIPLET}/10)
string(APPEND CMAKE_CXX_FLAGS_INIT " -nostdinc -isystem ${VOLLEY_OLD_CXX}"
  " -isystem ${VOLLEY_SYSROOT}/usr/include/${VOLLEY_ARM_TRIPLET}/c++/10 -isystem ${VOLLEY_OLD_CXX}/backward"
  " -isystem ${VOLLEY_GCC_INCLUDE} -isystem ${VOLLEY_SYSROOT}/usr/include/${VOLLEY_ARM_TRIPLET}"
  " -isystem ${VOLLEY_SYSROOT}/usr/include"
  # GCC 12 sees string copies out of bounds inside GCC 10's basic_string
  # that is not there (its own libstdc++ rewrote that code).
  " -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow")
# glibc 2.31 keeps the threads in libpthread, which must be named.
set(VOLLEY_OLD_LINK "-B${VOLLEY_SYSROOT}/usr/lib/${VOLLEY_ARM_TRIPLET}/ -B${VOLLEY_OLD_GCC}/ -L${VOLLEY_OLD_GCC}"
  " -L${VOLLEY_SYSROOT}/usr/lib/${VOLLEY_ARM_TRIPLET} -L${VOLLEY_SYSROOT}/lib/${VOLLEY_ARM_TRIPLET}"
  " -static-libstdc++ -static-libgcc -pthread")
string(JOIN "" VOLLEY_OLD_LINK ${VOLLEY_OLD_LINK})
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " ${VOLLEY_OLD_LINK}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " ${VOLLEY_OLD_LINK}")
