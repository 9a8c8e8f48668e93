// SPDX-License-Identifier: MIT
// The game's files on disk: opening a data file for reading (figure, level,
// level list and alphabet files, sounds, the best scores, replays) and
// saving the player's files whole or not at all.
//
// Only a regular file (after symbolic links are followed) opens. A directory
// would open and read as an empty file, and a named pipe or a device would
// block the game or never end, so those are refused like a missing file and
// each reader gives its own message.
#pragma once

#include <cstdio>
#include <string>

// A descriptor open for reading (close-on-exec, blocking reads), or -1 with
// errno set: as open(2) sets it, EISDIR for a directory, EINVAL for any
// other file that is not a regular one. Opening never blocks.
int open_data_file_descriptor(const char* path);

// The same as a stream in mode "r"; null with errno set when it cannot be had.
FILE* open_data_file(const char* path);

// Makes a directory and its missing parents (mode 0700). False with error
// set (errno's value) when it cannot be had or is not a directory.
bool make_directories(const std::string& directory, int& error);

// Closes a stream open_data_file gave.
void close_data_file(FILE* file);
// The path a stream of open_data_file was opened with; null for another.
const char* data_file_name(FILE* file);

// The line reader met a line longer than it takes at once in file (the
// next byte to read is the rest of that line): the first such line of each
// file is named on standard error, once a run.
void note_long_line(FILE* file);
// Whether note_long_line tells (the level checker reports the lines itself).
void tell_long_lines(bool tell);

// Writes text to a temporary file beside path, flushes it to the disk and
// renames it over path, so the old file stays whole until the new one is
// complete. The directory holding path exists. A symbolic link is followed:
// the file it names is replaced, with its mode kept. Temporaries of the same
// kind that no running game is writing any more (one killed mid-save) are
// removed first. False with error set.
bool write_file_atomically(const std::string& directory, const std::string& path, const std::string& text, int& error);

// The file a chain of symbolic links ends at (path itself when it is none).
std::string follow_links(const std::string& path);
