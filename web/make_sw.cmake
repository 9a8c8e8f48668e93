# SPDX-License-Identifier: MIT
# Writes the service worker (web/sw.js) into the build directory DIR with the
# build's version: a digest of every file it caches, so that any change to
# the game, its data or the page makes a new cache and removes the old one.
#   cmake -DSRC=web/sw.js -DDIR=build-web -P web/make_sw.cmake
set(files index.html volley.js volley.wasm volley.data manifest.webmanifest
    icons/volley-32.png icons/volley-256.png icons/volley.svg icons/volley-maskable-512.png
    icons/volley-apple-touch-180.png)
set(digests "")
foreach(f IN LISTS files)
  file(SHA256 ${DIR}/${f} digest)
  string(APPEND digests "${digest} ${f}\n")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING ${all} 0 16 VOLLEY_WEB_VERSION)
configure_file(${SRC} ${DIR}/sw.js @ONLY)
