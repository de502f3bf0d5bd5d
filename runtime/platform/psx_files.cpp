// Atomic replace on POSIX: temporary in the target's folder (rename does not
// cross file systems), fsync of the file, rename, fsync of the folder.
#include "platform/psx_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace psx {

namespace {

void set_error(std::string* error, const std::string& what, const std::filesystem::path& p, int err)
{
    if (error)
        *error = what + " " + p.string() + ": " + std::strerror(err);
}

} // namespace

bool atomic_write_file(const std::filesystem::path& target, const void* data, size_t size,
                       std::string* error)
{
    std::filesystem::path tmp = target;
    tmp += ".tmp." + std::to_string(getpid());

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        set_error(error, "Cannot create", tmp, errno);
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            set_error(error, "Cannot write", tmp, err);
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        set_error(error, "Cannot flush", tmp, err);
        return false;
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        set_error(error, "Cannot close", tmp, err);
        return false;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        set_error(error, "Cannot replace", target, err);
        return false;
    }
    std::filesystem::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace psx
