# SPDX-License-Identifier: MIT
# The browser build, included by the top CMakeLists.txt under emcmake:
#   emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-web
# gives build-web/index.html, volley.js, volley.wasm and volley.data (data/,
# packed, seen by the game as the directory data/ of its working directory /).
#
# The game's modules are the same files as on the desktop. What the browser
# needs beside them is web/platform.cpp (the SDL_gfx calls Emscripten lacks,
# the frame-rate manager, presenting the picture, events), web/sound_mixer.cpp
# (what its SDL_mixer lacks), web/persist.js
# (the player's data directory in the browser's storage) and the page.

include(${CMAKE_SOURCE_DIR}/cmake/sources.cmake)
set(VOLLEY_SOURCES ${VOLLEY_LIB_SOURCES} ${CMAKE_SOURCE_DIR}/src/volley.cpp)
# Signals, a watchdog thread and the X connection: the page has none of them.
list(REMOVE_ITEM VOLLEY_SOURCES ${CMAKE_SOURCE_DIR}/src/desktop/shutdown.cpp)
file(GLOB_RECURSE VOLLEY_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)

add_executable(volley ${VOLLEY_SOURCES} ${CMAKE_SOURCE_DIR}/web/platform.cpp ${CMAKE_SOURCE_DIR}/web/sound_mixer.cpp)
# web/include first: it holds the frame-rate manager's header, which
# Emscripten's SDL does not have.
target_include_directories(volley PRIVATE ${CMAKE_SOURCE_DIR}/web/include ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)
target_compile_options(volley PRIVATE -sUSE_SDL=1)
# The data is packed at /data: the game's own data directory in the page.
target_compile_definitions(volley PRIVATE VOLLEY_INSTALL_DATA_DIR="/data")

# Calls the platform layer stands between: the game calls them as always,
# and the linker hands them to web/platform.cpp, which calls the real ones.
set(VOLLEY_WEB_WRAPPED SDL_SetVideoMode SDL_Flip SDL_FillRect SDL_CreateRGBSurface SDL_UpperBlit SDL_PollEvent
    SDL_JoystickName
    SDL_Quit SDL_QuitSubSystem SDL_WM_ToggleFullScreen fsync
    Mix_OpenAudio Mix_QuerySpec SDL_RWFromFile Mix_LoadWAV_RW Mix_QuickLoad_RAW Mix_FreeChunk Mix_PlayChannelTimed)
list(TRANSFORM VOLLEY_WEB_WRAPPED PREPEND "-Wl,--wrap=")

# ASYNCIFY lets the blocking loops wait in SDL_Delay. By default it also
# prepares every function that makes an indirect call (printf, scandir, qsort
# and all that calls them), which makes the .wasm 31% larger; no loop of the
# game is reached through a function pointer, so only the loops, the flow
# above them and the frame-rate manager need it: 4%.
set(VOLLEY_WEB_ASYNCIFY "-sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1" CACHE STRING "Emscripten's ASYNCIFY options of the browser build")
separate_arguments(VOLLEY_WEB_ASYNCIFY_LIST UNIX_COMMAND "${VOLLEY_WEB_ASYNCIFY}")

target_link_options(volley PRIVATE
  -sUSE_SDL=1
  ${VOLLEY_WEB_ASYNCIFY_LIST}
  -sASYNCIFY_STACK_SIZE=16384
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS
  ${VOLLEY_WEB_WRAPPED}
  # The player's data directory kept in the browser's IndexedDB.
  -lidbfs.js
  --pre-js ${CMAKE_SOURCE_DIR}/web/persist.js
  --preload-file ${CMAKE_SOURCE_DIR}/data@/data)
set_target_properties(volley PROPERTIES LINK_DEPENDS "${VOLLEY_DATA};${CMAKE_SOURCE_DIR}/web/persist.js")
# The same tree gives the same volley.js: the data package's id is made from the data.
add_custom_command(TARGET volley POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/web/stable_package.cmake)

# Keeps the functions' names in the .wasm, for a browser's profiler
# (tests/web/measure.mjs --profile).
option(VOLLEY_WEB_PROFILE "Keep function names in the browser build for profiling" OFF)
if(VOLLEY_WEB_PROFILE)
  target_link_options(volley PRIVATE --profiling-funcs)
endif()

configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)

# The installable web app: its manifest and icons, and the service worker
# that keeps the game for offline play, named after the build's content.
configure_file(${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_BINARY_DIR}/manifest.webmanifest COPYONLY)
set(VOLLEY_ICONS ${CMAKE_SOURCE_DIR}/packaging/icons)
configure_file(${VOLLEY_ICONS}/32x32/volley.png ${CMAKE_BINARY_DIR}/icons/volley-32.png COPYONLY)
configure_file(${VOLLEY_ICONS}/256x256/volley.png ${CMAKE_BINARY_DIR}/icons/volley-256.png COPYONLY)
configure_file(${VOLLEY_ICONS}/volley.svg ${CMAKE_BINARY_DIR}/icons/volley.svg COPYONLY)
configure_file(${VOLLEY_ICONS}/maskable/volley.png ${CMAKE_BINARY_DIR}/icons/volley-maskable-512.png COPYONLY)
configure_file(${VOLLEY_ICONS}/apple-touch/volley.png ${CMAKE_BINARY_DIR}/icons/volley-apple-touch-180.png COPYONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/web/sw.js -DDIR=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/web/make_sw.cmake
  DEPENDS volley ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/web/make_sw.cmake ${CMAKE_BINARY_DIR}/index.html
    ${CMAKE_BINARY_DIR}/manifest.webmanifest ${VOLLEY_DATA}
  COMMENT "Service worker for the build's content")
add_custom_target(volley_offline ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
