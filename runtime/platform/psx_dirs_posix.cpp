// POSIX folders: readdir with fnmatch, stat for kinds, times and owners,
// realpath for resolved paths.
#include "platform/psx_dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Answers questions about paths with a fresh stat each time, so links are followed and nothing is
// remembered between calls. A null path fails in the shared helper, which lets the small queries
// pass theirs on unchecked. The folder walk gathers and sorts names first and looks at each
// entry's kind only when its turn comes. File handles are plain descriptors that the caller owns
// and must close.
bool stat_of(const char* path, struct stat* st) { return path && ::stat(path, st) == 0; }

} // namespace

extern "C" {

int psx_dir_match(const char* dir, const char* pattern, int kind,
                  int (*visit)(void* user, const char* name), void* user)
{
    if (!dir || !pattern) return -1;
    DIR* d = ::opendir(dir);
    if (!d) return -1;
    // The names are complete and the folder is closed before the first visit, so visit may itself
    // add or remove entries.
    std::vector<std::string> names;
    while (const struct dirent* e = ::readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (::fnmatch(pattern, e->d_name, 0) != 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    int visited = 0;
    std::string full;
    for (const std::string& name : names) {
        full.assign(dir).append("/").append(name);
        struct stat st;
        // An entry that has vanished since, or a link that leads nowhere, is passed over and not
        // counted.
        if (!stat_of(full.c_str(), &st)) continue;
        const bool is_dir = S_ISDIR(st.st_mode);
        if (kind == PSX_DIR_FOLDERS ? !is_dir : !S_ISREG(st.st_mode)) continue;
        // Counted before the call, so a visit that stops at the second name gives 2.
        ++visited;
        if (visit && visit(user, name.c_str())) break;
    }
    return visited;
}

int psx_path_is_dir(const char* path)
{
    struct stat st;
    return stat_of(path, &st) && S_ISDIR(st.st_mode);
}

int psx_path_is_file(const char* path)
{
    struct stat st;
    return stat_of(path, &st) && S_ISREG(st.st_mode);
}

uint64_t psx_path_mtime(const char* path)
{
    struct stat st;
    if (!stat_of(path, &st)) return 0;
    return (uint64_t)st.st_mtim.tv_sec * 1000000000ull + (uint64_t)st.st_mtim.tv_nsec;
}

int psx_path_private(const char* path)
{
    struct stat st;
    if (!stat_of(path, &st)) return 0;
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int psx_path_resolve(const char* path, char* out, size_t out_size)
{
    if (!path || !out || out_size == 0) return 0;
    char* full = ::realpath(path, nullptr);
    if (!full) return 0;
    const size_t n = strlen(full);
    const int fits = n < out_size;
    if (fits) memcpy(out, full, n + 1);
    free(full);
    return fits;
}

int psx_file_open_read(const char* path)
{
    if (!path) return -1;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // A folder also opens with O_RDONLY, so the kind is checked here, on the open descriptor: the
    // answer is about the very file that will be read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int psx_file_handle_resolve(int handle, char* out, size_t out_size)
{
    if (handle < 0 || !out || out_size < 2) return 0;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link, buf, sizeof buf - 1);
    // readlink adds no terminator, so a 10-byte path needs an out_size of at least 11.
    if (n <= 0 || (size_t)n >= out_size) return 0;
    memcpy(out, buf, (size_t)n);
    out[n] = '\0';
    return 1;
}

void psx_file_handle_close(int handle)
{
    if (handle >= 0) ::close(handle);
}

int psx_file_touch(const char* path)
{
    if (!path) return 0;
    // O_EXCL refuses anything already at the path, so an existing file keeps its contents and
    // time.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return 1;
    }
    return psx_path_is_file(path);
}

} // extern "C"
