// SPDX-License-Identifier: MIT
#include "data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void close_keeping_errno(int fd) {
    const int error = errno;
    close(fd);
    errno = error;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The streams open_data_file gave that are still open, with their paths.
std::vector<std::pair<FILE*, std::string>> open_files;
std::vector<std::string> long_lines_told;
std::vector<std::string> hard_links_told;
bool telling_long_lines = true;

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr std::string_view TEMPORARY = ".new-";
constexpr std::size_t TEMPORARY_RANDOM = 6;  // mkostemp's XXXXXX

// A temporary of the same kind as base: base's own, or for a name with an
// extension ("LEVEL.last.replay") any of that extension ("*.replay").
bool same_kind_temporary(std::string_view name, const std::string& base) {
    if (name.size() < TEMPORARY.size() + TEMPORARY_RANDOM) return false;
    const std::string_view stem = name.substr(0, name.size() - TEMPORARY.size() - TEMPORARY_RANDOM);
    if (name.substr(stem.size(), TEMPORARY.size()) != TEMPORARY) return false;
    if (stem == base) return true;
    const std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view extension = std::string_view(base).substr(dot);
    return stem.size() > extension.size() && stem.substr(stem.size() - extension.size()) == extension;
}

// Every writer holds a lock on its temporary until it is renamed, so one
// whose lock can be had was left by a game that stopped mid-save.
void remove_stale_temporaries(const std::string& directory, const std::string& base) {
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return;
    const int dfd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!same_kind_temporary(entry->d_name, base)) continue;
        const int fd = openat(dfd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dfd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev)
            unlinkat(dfd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// A locked temporary beside target that is still linked: a cleaner that took
// the lock first may have removed the one made.
int make_temporary(const std::string& target, std::string& temporary) {
    for (int tries = 0; tries < 8; ++tries) {
        temporary = target + std::string(TEMPORARY) + "XXXXXX";
        const int fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat st {};
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        close(fd);
    }
    errno = EAGAIN;
    return -1;
}

}  // namespace

int open_data_file_descriptor(const char* path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close_keeping_errno(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* open_data_file(const char* path) {
    const int fd = open_data_file_descriptor(path);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "r");
    if (!file) {
        close_keeping_errno(fd);
        return nullptr;
    }
    open_files.emplace_back(file, path);
    return file;
}

void close_data_file(FILE* file) {
    if (file == nullptr) return;
    const auto it = std::find_if(open_files.begin(), open_files.end(), [&](const auto& f) { return f.first == file; });
    if (it != open_files.end()) open_files.erase(it);
    std::fclose(file);
}

const char* data_file_name(FILE* file) {
    for (const auto& f : open_files)
        if (f.first == file) return f.second.c_str();
    return nullptr;
}

void tell_long_lines(bool tell) { telling_long_lines = tell; }

void note_long_line(FILE* file) {
    if (!telling_long_lines) return;
    const char* name = data_file_name(file);
    if (name == nullptr) return;
    if (std::find(long_lines_told.begin(), long_lines_told.end(), name) != long_lines_told.end()) return;
    const int fd = fileno(file);
    const long at = std::ftell(file);
    if (fd < 0 || at < 0) return;
    // What is left of the line: carriage returns alone are skipped as blank
    // lines, so such a line is read whole.
    char rest[256];
    const ssize_t n = pread(fd, rest, sizeof rest, at);
    ssize_t k = 0;
    while (k < n && rest[k] == '\r') ++k;
    if (k == n && n < static_cast<ssize_t>(sizeof rest)) return;  // the end of the file
    if (k < n && rest[k] == '\n') return;
    long line = 1;
    char chunk[4096];
    for (off_t done = 0; done < at;) {
        const ssize_t got = pread(fd, chunk, static_cast<std::size_t>(std::min<off_t>(sizeof chunk, at - done)), done);
        if (got <= 0) break;
        line += std::count(chunk, chunk + got, '\n');
        done += got;
    }
    long_lines_told.emplace_back(name);
    std::fprintf(stderr,
                 "volley: %s line %ld is longer than 254 characters: what follows column 254 is not read as part "
                 "of it\n",
                 name, line);
}

bool make_directories(const std::string& directory, int& error) {
    std::size_t from = 0;
    while (from <= directory.size()) {
        std::size_t slash = directory.find('/', from);
        if (slash == std::string::npos) slash = directory.size();
        const std::string partial = directory.substr(0, slash);
        from = slash + 1;
        if (partial.empty() || partial.back() == '/') continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    struct stat st {};
    if (stat(directory.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = ENOTDIR;
        return false;
    }
    return true;
}

std::string follow_links(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        const ssize_t n = readlink(at.c_str(), target.data(), target.size() - 1);
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size() - 1) return at;
        const std::string to(target.data(), static_cast<std::size_t>(n));
        if (to[0] == '/') {
            at = to;
        } else {
            at = directory_of(at);
            at += '/';
            at += to;
        }
    }
    return at;
}

bool write_file_atomically(const std::string&, const std::string& path, const std::string& text, int& error) {
    // The temporary goes beside the file a link names: a rename is only
    // atomic within one directory, and the link stays a link.
    const std::string target = follow_links(path);
    const std::string directory = directory_of(target);
    remove_stale_temporaries(directory, base_of(target));
    struct stat old {};
    const bool had_file = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    std::string temporary;
    const int fd = make_temporary(target, temporary);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // A file the player made readable to others stays so; a new one is private.
    bool ok = !had_file || fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && write_all(fd, text) && fsync(fd) == 0;
    if (!ok) error = errno;
    // Renamed while its lock is held, so no cleaner takes it for a stale one.
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok) unlink(temporary.c_str());
    close(fd);  // after fsync and rename, a failing close loses nothing
    if (!ok) return false;
    if (had_file && old.st_nlink > 1 &&
        std::find(hard_links_told.begin(), hard_links_told.end(), target) == hard_links_told.end()) {
        // Writing in place would keep the links but could leave the file
        // half-written: the file is replaced whole, and the player told.
        hard_links_told.push_back(target);
        std::fprintf(stderr, "volley: %s had other hard links; they keep the old contents\n", target.c_str());
    }
    // The rename itself reaches the disk with the directory.
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
