// Atomic replace on POSIX: temporary in the target's folder (rename does not
// cross file systems), fsync of the file, rename, fsync of the folder.
#include "platform/psx_files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace psx {

namespace {

// Writes a buffer to disk and reports success only after write, fsync and close have all
// succeeded. A replacement fills a temporary first and renames it over the target, so readers see
// either the old or the new content; exclusive creation writes the target directly and unlinks it
// on failure. Both rely on write_all, which loops because write may accept fewer bytes than asked,
// and repeats a call that a signal interrupted.
bool write_all(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

ReplaceResult replace_file_via(const std::filesystem::path& target,
                               const std::filesystem::path& temporary, const void* data,
                               size_t size)
{
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return ReplaceResult::temporary_failed;
    bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
    // Closed even after a failed write, so the descriptor is not leaked; an error reported here
    // also counts as a failed temporary.
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temporary.c_str());
        return ReplaceResult::temporary_failed;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceResult::replace_failed;
    }
    // write-through: the rename itself must reach the disk too
    std::filesystem::path dir = target.parent_path();
    // A bare name such as "save.bin" has an empty parent path, which open would reject.
    if (dir.empty())
        dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return ReplaceResult::done;
}

bool atomic_write_file(const std::filesystem::path& target, const void* data, size_t size,
                       std::string* error)
{
    if (target.empty() || !target.has_filename()) {
        if (error)
            *error = "destination has no filename";
        return false;
    }
    std::filesystem::path tmp = target;
    // Appends to the file name instead of adding a path component: in process 4321, "save.bin"
    // becomes "save.bin.4321.tmp" in the same folder.
    tmp += "." + std::to_string(getpid()) + ".tmp";
    switch (replace_file_via(target, tmp, data, size)) {
    case ReplaceResult::done:
        return true;
    case ReplaceResult::temporary_failed:
        if (error)
            *error = "temporary write failed";
        return false;
    case ReplaceResult::replace_failed:
        break;
    }
    if (error)
        *error = "atomic replace failed";
    return false;
}

bool create_file_exclusive(const std::filesystem::path& target, const void* data, size_t size,
                           std::string* error)
{
    // O_EXCL makes the existence check and the creation one step, so two callers cannot both
    // create the name.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errno == EEXIST ? "already exists" : "cannot create";
        return false;
    }
    bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(target.c_str()); // ours: created above, never someone else's file
        if (error)
            *error = "write failed";
        return false;
    }
    return true;
}

} // namespace psx
