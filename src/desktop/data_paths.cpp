// SPDX-License-Identifier: MIT
#include "data_paths.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/data_file.h"

// Set by the build: the installed data directory, the way from the installed
// program's directory to it, the build tree the program is made in and the
// repository's data directory. A build without them knows only the first.
#ifndef VOLLEY_INSTALL_DATA_DIR
#define VOLLEY_INSTALL_DATA_DIR "/usr/local/share/games/volley"
#endif
#ifndef VOLLEY_PROGRAM_TO_DATA
#define VOLLEY_PROGRAM_TO_DATA ""
#endif
#ifndef VOLLEY_BUILD_DIR
#define VOLLEY_BUILD_DIR ""
#endif
#ifndef VOLLEY_SOURCE_DATA_DIR
#define VOLLEY_SOURCE_DATA_DIR ""
#endif

namespace {

std::string with_slash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens as the readers open a data file.
bool opens_as_file(const std::string& path) {
    const int fd = open_data_file_descriptor(path.c_str());
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::string resolved(const std::string& path) {
    if (path.empty()) return {};
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string result(real);
    std::free(real);
    return result;
}

// The directory of the running program, links resolved; empty where the
// system does not tell.
std::string program_dir() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    const std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Everything up to and including the last '/'; empty for a bare name.
std::string directory_part(const char* path) {
    const std::string text(path);
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

}  // namespace

std::string default_data_dir() {
    const char* chosen = std::getenv("VOLLEY_DATA_DIR");
    if (chosen && *chosen) return with_slash(chosen);

    const std::string here = program_dir();
    if (!here.empty()) {
        const std::string build = resolved(VOLLEY_BUILD_DIR);
        if (!build.empty() && here == build && is_directory(VOLLEY_SOURCE_DATA_DIR))
            return with_slash(VOLLEY_SOURCE_DATA_DIR);
        const std::string beside = VOLLEY_PROGRAM_TO_DATA[0] ? resolved(here + "/" + VOLLEY_PROGRAM_TO_DATA) : "";
        if (is_directory(beside)) return with_slash(beside);
    }
    return with_slash(VOLLEY_INSTALL_DATA_DIR);
}

bool names_directory(const std::string& path) { return is_directory(path); }

std::string data_prefix(const char* prefix) {
    std::string text(prefix);
    if (!text.empty() && text.back() != '/' && is_directory(text)) text += '/';
    return text;
}

LevelPlaces level_places(const char* level_path, const char* data_prefix) {
    LevelPlaces places;
    if (data_prefix) places.data_dir = directory_part(data_prefix);
    places.level_dir = directory_part(level_path);
    return places;
}

std::string find_level_file(const LevelPlaces& places, const char* name) {
    if (opens_as_file(name) || name[0] == '/') return name;
    for (const std::string* dir : {&places.data_dir, &places.level_dir}) {
        if (dir->empty()) continue;
        std::string candidate = *dir + name;
        if (opens_as_file(candidate)) return candidate;
    }
    return name;
}

std::string sounds_dir(const char* prefix) {
    if (prefix != nullptr) {
        std::string beside = directory_part(prefix) + "sounds/";
        if (is_directory(beside)) return beside;
    }
    return default_data_dir() + "sounds/";
}
