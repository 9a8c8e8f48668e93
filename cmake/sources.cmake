# SPDX-License-Identifier: MIT
# The sources of the game's library, by folder; the program's entry
# (src/volley.cpp) is not among them.
get_filename_component(VOLLEY_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(GLOB VOLLEY_LIB_SOURCES CONFIGURE_DEPENDS
  ${VOLLEY_SOURCE_ROOT}/src/console/*.cpp
  ${VOLLEY_SOURCE_ROOT}/src/player/*.cpp
  ${VOLLEY_SOURCE_ROOT}/src/desktop/*.cpp
  ${VOLLEY_SOURCE_ROOT}/tools/support/*.cpp)
# Replays name the program's version that recorded them.
set_property(SOURCE ${VOLLEY_SOURCE_ROOT}/src/player/replay.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VOLLEY_VERSION=\"${PROJECT_VERSION}\"")
