# SPDX-License-Identifier: MIT
# VOLLEY_ATOMIC_LIBS: what a program needs to link for 64-bit std::atomic
# (the allocation counter of tests/count_allocations.h). Nothing on x86-64
# and arm64; libatomic on armel, whose ARMv5TE has no 64-bit atomic
# instructions, so GCC calls __atomic_fetch_add_8 and the like there.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)
set(VOLLEY_ATOMIC_TEST [=[
#include <atomic>
#include <cstdint>
std::atomic<uint64_t> n{0};
int main() { return static_cast<int>(n.fetch_add(1, std::memory_order_relaxed) + n.load()); }
]=])
check_cxx_source_compiles("${VOLLEY_ATOMIC_TEST}" VOLLEY_ATOMIC64_BUILTIN)
set(VOLLEY_ATOMIC_LIBS "")
if(NOT VOLLEY_ATOMIC64_BUILTIN)
  set(CMAKE_REQUIRED_LIBRARIES atomic)
  check_cxx_source_compiles("${VOLLEY_ATOMIC_TEST}" VOLLEY_ATOMIC64_WITH_LIBATOMIC)
  unset(CMAKE_REQUIRED_LIBRARIES)
  if(NOT VOLLEY_ATOMIC64_WITH_LIBATOMIC)
    message(FATAL_ERROR "64-bit std::atomic links neither alone nor with libatomic")
  endif()
  set(VOLLEY_ATOMIC_LIBS atomic)
endif()
