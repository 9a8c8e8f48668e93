// SPDX-License-Identifier: MIT
// Opening a data file for reading: figure, level, level list and alphabet
// files, the best scores and any file of the game's own format.
//
// Only a regular file (after symbolic links are followed) opens. A directory
// would open and read as an empty file, and a named pipe or a device would
// block the game or never end, so those are refused like a missing file and
// each reader gives its own message.
#pragma once

#include <cstdio>

// A descriptor open for reading (close-on-exec, blocking reads), or -1 with
// errno set: as open(2) sets it, EISDIR for a directory, EINVAL for any
// other file that is not a regular one. Opening never blocks.
int open_data_file_descriptor(const char* path);

// The same as a stream in mode "r"; null with errno set when it cannot be had.
FILE* open_data_file(const char* path);
