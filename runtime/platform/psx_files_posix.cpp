// Atomic replace on POSIX: temporary in the target's folder (rename does not
// cross file systems), fsync of the file, rename, fsync of the folder.
// Failures carry the step and errno's text.
//
// atomic_write_file gives every call a temporary of its own, created
// exclusively. The writer holds an flock on it until the rename; a
// temporary of the target that nobody holds locked belongs to a save that
// was killed, and the next save of that target removes it.
#include "platform/psx_files.h"

#include "platform/psx_temp_names.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace psx {

namespace {

std::atomic<unsigned long> s_temp_seq{0};
std::atomic<int> s_fault_step{int(FileFaultStep::none)};
std::atomic<int> s_fault_error{0};
std::atomic<int> s_fault_spared{0}; // operations of the step still let through

bool fault_at(FileFaultStep step)
{
    if (s_fault_step.load() != int(step) || s_fault_spared.fetch_sub(1) > 0)
        return false;
    errno = s_fault_error.load();
    return true;
}

// open(2) for files this layer creates, through the injected fault.
int open_new(const char* path, int flags, mode_t mode)
{
    return fault_at(FileFaultStep::create) ? -1 : ::open(path, flags, mode);
}

// "<step>: <the OS reason>" from errno as the failing call left it.
std::string failed(const char* step, int err) { return std::string(step) + ": " + os_error_text(err); }

// Creates and locks a temporary no other save uses; -1 when none can be made.
int create_temporary(const std::filesystem::path& target, std::filesystem::path& tmp)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        tmp = target;
        tmp += "." + std::to_string(getpid()) + "." + std::to_string(s_temp_seq.fetch_add(1)) + ".tmp";
        const int fd = open_new(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A cleaner may have taken the file for stale between its creation
        // and our lock; then it is gone and we start over.
        struct stat st;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
        ::unlink(tmp.c_str());
    }
    errno = EEXIST;
    return -1;
}

void sync_folder(const std::filesystem::path& target)
{
    int dfd = ::open(temp_folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

bool write_all(int fd, const void* data, size_t size)
{
    if (fault_at(FileFaultStep::write))
        return false;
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
    int fd = open_new(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return ReplaceResult::temporary_failed;
    bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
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
    sync_folder(target);
    return ReplaceResult::done;
}

void remove_stale_temporaries(const std::filesystem::path& target)
{
    const std::filesystem::path dir = temp_folder_of(target);
    const std::string prefix = target.filename().string() + ".";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0 ||
            !is_temp_suffix(e->d_name + prefix.size()))
            continue;
        const std::filesystem::path p = dir / e->d_name;
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(p.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(p.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

bool atomic_write_file(const std::filesystem::path& target, const void* data, size_t size,
                       std::string* error)
{
    if (target.empty() || !target.has_filename()) {
        if (error)
            *error = "destination has no filename";
        return false;
    }
    remove_stale_temporaries(target);
    std::filesystem::path tmp;
    const int fd = create_temporary(target, tmp);
    if (fd < 0) {
        if (error)
            *error = failed("temporary write failed", errno);
        return false;
    }
    if (!write_all(fd, data, size) || ::fsync(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        if (error)
            *error = failed("temporary write failed", err);
        return false;
    }
    // Renamed while still locked, so no cleaner takes it first; the data
    // was flushed, so closing (which drops the lock) cannot lose it.
    const bool moved = ::rename(tmp.c_str(), target.c_str()) == 0;
    const int err = errno;
    if (!moved)
        ::unlink(tmp.c_str());
    ::close(fd);
    if (!moved) {
        if (error)
            *error = failed("atomic replace failed", err);
        return false;
    }
    sync_folder(target);
    return true;
}

bool create_file_exclusive(const std::filesystem::path& target, const void* data, size_t size,
                           std::string* error)
{
    int fd = open_new(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errno == EEXIST ? std::string("already exists") : failed("cannot create", errno);
        return false;
    }
    bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(target.c_str()); // ours: created above, never someone else's file
        if (error)
            *error = failed("write failed", err);
        return false;
    }
    return true;
}

bool write_synced(const std::filesystem::path& path, const void* data, size_t size)
{
    const int fd = open_new(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

bool move_durable(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    sync_folder(to);
    return true;
}

PublishResult publish_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, int* os_error)
{
    // a hard link never replaces; the new name then holds the whole file
    if (::link(from.c_str(), to.c_str()) != 0) {
        const int e = errno;
        if (e == EEXIST)
            return PublishResult::exists;
        if (os_error)
            *os_error = e;
        return PublishResult::failed;
    }
    ::unlink(from.c_str());
    sync_folder(to);
    return PublishResult::published;
}

bool append_synced(const std::filesystem::path& path, const void* data, size_t size)
{
    const int fd = open_new(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ok = false;
    } else if (st.st_size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, st.st_size - 1) != 1)
            ok = false;
        else if (last != '\n')
            ok = write_all(fd, "\n", 1);
    }
    ok = ok && write_all(fd, data, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && st.st_size == 0)
        sync_folder(path); // a new file's entry
    return ok;
}

void set_file_fault(FileFaultStep step, int os_error, int spared)
{
    s_fault_error.store(os_error);
    s_fault_spared.store(spared);
    s_fault_step.store(int(step));
}

bool create_private_dir(const std::filesystem::path& parent, const std::string& prefix,
                        std::filesystem::path& out, std::string* error)
{
    std::string name = (parent / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(name.data())) { // mode 0700, a fresh random name
        if (error)
            *error = os_error_text(errno);
        return false;
    }
    out = name;
    return true;
}

std::string os_error_text(int os_error) { return std::strerror(os_error); }

} // namespace psx
