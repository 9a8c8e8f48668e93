// SPDX-License-Identifier: MIT
// Where the game's data lives when the command line does not say, how a
// directory given as a prefix is read, and where a file named inside a level
// file is looked for.
#pragma once

#include <string>

// The data directory used when the command line names none, with its
// trailing slash:
//   1. $VOLLEY_DATA_DIR, when set and not empty (a relocated or test install);
//   2. the repository's data/, when the program runs from its build tree;
//   3. the installed data directory beside the program's own (the same place
//      as 4 for an installed program; also right for a moved install tree);
//   4. the data directory compiled in at configure time.
std::string default_data_dir();

// A prefix from the command line: one that names an existing directory and
// does not end with '/' gets the slash; any other (a string prefix such as
// "fonts/thin_", a name that does not exist) is kept as it is.
std::string data_prefix(const char* prefix);

// Whether the path names an existing directory (links followed).
bool names_directory(const std::string& path);

// The places a file named inside a level file is looked for, in this order:
// the working directory (the name as written), the data directory the level
// was found in, and the level file's own directory. Directories end with '/';
// an empty one is not searched.
struct LevelPlaces {
    std::string data_dir;
    std::string level_dir;
};

// data_prefix: the prefix the level's path was built from (its directory
// part is the data directory), or null when the level was named directly.
LevelPlaces level_places(const char* level_path, const char* data_prefix);

// The first place where name opens as a file. When it opens nowhere, the name
// as written, so that the reader's own message names what the file says.
std::string find_level_file(const LevelPlaces& places, const char* name);

// The sound files of a mode: the "sounds/" directory beside the data the
// prefix names when there is one (so a data directory carries its own),
// otherwise the default data directory's.
std::string sounds_dir(const char* prefix);
