// SPDX-License-Identifier: MIT
#include "data_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a path without waiting, checks with fstat on the open descriptor that it is a regular
// file, then switches back to blocking reads. Closing may overwrite errno, so the failure paths
// save it or set it afterwards.
void close_keeping_errno(int fd) {
    const int error = errno;
    close(fd);
    errno = error;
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
    // When fdopen fails, the descriptor still belongs to this function and must be closed here.
    if (!file) close_keeping_errno(fd);
    return file;
}
