// File replacement that is never seen half-written: the data goes to a
// temporary beside the target, is flushed to disk, and is renamed over it.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace psx {

// Writes `size` bytes to a temporary of this call's own,
// "<target>.<process id>.<n>.tmp" (created exclusively, so threads and
// processes saving one file never share one), and moves that over `target`.
// Temporaries of `target` that a killed save left behind are removed
// first. On failure returns false, leaves any existing target untouched,
// removes the temporary and, when `error` is given, stores
// "destination has no filename", or "temporary write failed" or "atomic
// replace failed" followed by ": " and the operating system's reason
// ("temporary write failed: No space left on device").
bool atomic_write_file(const std::filesystem::path& target, const void* data, size_t size,
                       std::string* error = nullptr);

inline bool atomic_write_file(const std::filesystem::path& target, const std::string& text,
                              std::string* error = nullptr)
{
    return atomic_write_file(target, text.data(), text.size(), error);
}

// Removes the temporaries of `target` ("<target>.<digits>[.<digits>].tmp")
// that no running writer holds locked: those of killed saves.
void remove_stale_temporaries(const std::filesystem::path& target);

// The step at which a replacement through a named temporary stopped.
enum class ReplaceResult { done, temporary_failed, replace_failed };

// The same replacement through the caller's temporary path (which must lie
// in the target's folder). The temporary is removed on every failure.
ReplaceResult replace_file_via(const std::filesystem::path& target,
                               const std::filesystem::path& temporary, const void* data,
                               size_t size);

// Creates `target` only when nothing exists at that path yet (not even a
// dangling link), writes `size` bytes and flushes them to disk. On failure
// returns false, removes what it created and, when `error` is given, stores
// "already exists", or "cannot create" or "write failed" followed by ": "
// and the operating system's reason.
bool create_file_exclusive(const std::filesystem::path& target, const void* data, size_t size,
                           std::string* error = nullptr);

// Creates a new folder "<prefix><unique>" inside `parent` that only this
// user may enter (POSIX mode 0700), with a name nobody can predict or
// claim first. Its path goes to `out`. On failure returns false and, when
// `error` is given, stores the operating system's reason.
bool create_private_dir(const std::filesystem::path& parent, const std::string& prefix,
                        std::filesystem::path& out, std::string* error = nullptr);

// Durable steps for writers that name their own temporaries: write_synced
// creates or truncates path, writes the bytes and forces them to disk
// before closing (the file is removed again on failure); move_durable
// renames from over to and forces the folder entry to disk too;
// append_synced appends to path (created when missing), first writing a
// line feed when the file is not empty and does not end with one, and
// forces the file to disk. Each returns false on any failure.
bool write_synced(const std::filesystem::path& path, const void* data, size_t size);
bool move_durable(const std::filesystem::path& from, const std::filesystem::path& to);
bool append_synced(const std::filesystem::path& path, const void* data, size_t size);

// Moves `from` to the name `to` only when nothing is there yet, for writers
// that must never overwrite (several may race for one name): published, or
// exists when `to` was there already (`from` is left in place), or failed
// with the operating system's code in *os_error when given.
enum class PublishResult { published, exists, failed };
PublishResult publish_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                                 int* os_error = nullptr);

// The operating system's text for one of its error codes (errno on POSIX,
// a GetLastError() code on Windows).
std::string os_error_text(int os_error);

// For tests of what callers report on a full or read-only disk: makes every
// file this layer creates (step create) or every file's data written through
// it (step write) fail with `os_error`, after the first `spared` of them,
// until set back to step none.
enum class FileFaultStep { none, create, write };
void set_file_fault(FileFaultStep step, int os_error, int spared = 0);

} // namespace psx
