# SPDX-License-Identifier: MIT
# Emscripten's file packager writes a random id for the data package into
# volley.js at every link, so that no two builds of the same tree were alike
# and every rebuild was a new offline cache for returning players. The id
# is only read by a preload cache this build does not use; it is written
# again here as a name-based UUID of volley.data's digest.
#   cmake -DDIR=build-web -P web/stable_package.cmake
file(READ ${DIR}/volley.js js)
string(REGEX MATCH "\"package_uuid\":\"[0-9a-f-]+\"" found "${js}")
if(NOT found)
  message(FATAL_ERROR "stable_package.cmake: no package_uuid in ${DIR}/volley.js")
endif()
file(SHA256 ${DIR}/volley.data digest)
# The URL namespace of RFC 4122: any fixed one would do.
string(UUID id NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "volley.data ${digest}" TYPE SHA1)
string(REPLACE "${found}" "\"package_uuid\":\"${id}\"" js "${js}")
file(WRITE ${DIR}/volley.js "${js}")
