// Atomic replace on Win32: temporary in the target's folder, flushed, moved
// over the target with MoveFileExW (replace, write-through); the durable
// write, move and append steps alike.
//
// atomic_write_file gives every call a temporary of its own, created
// exclusively and held open without read or write sharing until it has been
// moved; a temporary of the target that can be opened for deletion with no
// sharing at all belongs to a save that was killed, and the next save of that
// target removes it.
#include "platform/psx_files.h"

#include "platform/psx_temp_names.h"
#include "platform/psx_win32_text.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <random>
#include <cstring>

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
    SetLastError(DWORD(s_fault_error.load()));
    return true;
}

// CreateFileW for files this layer creates, through the injected fault.
HANDLE create_new(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    if (fault_at(FileFaultStep::create))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

// "<step>: <Windows' reason> (code N)" from the code the failing call left.
std::string failed(const char* step, DWORD code)
{
    std::string text = psx_win32::error_text(step, code);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

bool write_all(HANDLE h, const void* data, size_t size)
{
    if (fault_at(FileFaultStep::write))
        return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : DWORD(left);
        DWORD n = 0;
        if (!WriteFile(h, p, chunk, &n, nullptr) || n == 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Moves `from` over `to`. Another program reading the target (an editor, a
// virus scanner) makes Windows refuse for a moment: such refusals are tried
// again for about three seconds of wall time. A count of tries would be far
// shorter on a loaded machine, where each short sleep runs long.
bool move_over(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const ULONGLONG give_up = GetTickCount64() + 3000;
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD e = GetLastError();
        if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION && e != ERROR_LOCK_VIOLATION) ||
            GetTickCount64() >= give_up)
            return false;
        // a folder in the target's place is refused for good
        const DWORD attrs = GetFileAttributesW(to.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        Sleep(attempt < 20 ? 0 : 5);
    }
}

} // namespace

void remove_stale_temporaries(const std::filesystem::path& target)
{
    const std::filesystem::path dir = temp_folder_of(target);
    const std::wstring prefix = target.filename().wstring() + L".";
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((dir / (prefix + L"*")).c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        // the pattern also matches short (8.3) names: check the long one
        if (std::wcsncmp(fd.cFileName, prefix.c_str(), prefix.size()) != 0 ||
            !is_temp_suffix(fd.cFileName + prefix.size()))
            continue;
        // no sharing: fails while a running save still holds it
        HANDLE h = CreateFileW((dir / fd.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
}

ReplaceResult replace_file_via(const std::filesystem::path& target,
                               const std::filesystem::path& temporary, const void* data,
                               size_t size)
{
    HANDLE h = create_new(temporary.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE)
        return ReplaceResult::temporary_failed;
    bool ok = write_all(h, data, size) && FlushFileBuffers(h);
    if (!CloseHandle(h))
        ok = false;
    if (!ok) {
        DeleteFileW(temporary.c_str());
        return ReplaceResult::temporary_failed;
    }
    if (!move_over(temporary, target)) {
        DeleteFileW(temporary.c_str());
        return ReplaceResult::replace_failed;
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
    remove_stale_temporaries(target);
    std::filesystem::path tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 64 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = target;
        tmp += "." + std::to_string(GetCurrentProcessId()) + "." +
               std::to_string(s_temp_seq.fetch_add(1)) + ".tmp";
        // delete sharing only: the move below needs it, a cleaner cannot get in
        h = create_new(tmp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_ACCESS_DENIED)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = failed("temporary write failed", GetLastError());
        return false;
    }
    if (!write_all(h, data, size) || !FlushFileBuffers(h)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        DeleteFileW(tmp.c_str());
        if (error)
            *error = failed("temporary write failed", code);
        return false;
    }
    // moved while still held, so no cleaner takes it first
    const bool moved = move_over(tmp, target);
    const DWORD code = GetLastError();
    CloseHandle(h);
    if (!moved) {
        DeleteFileW(tmp.c_str());
        if (error)
            *error = failed("atomic replace failed", code);
        return false;
    }
    return true;
}

bool create_file_exclusive(const std::filesystem::path& target, const void* data, size_t size,
                           std::string* error)
{
    HANDLE h = create_new(target.c_str(), GENERIC_WRITE, 0, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (error)
            *error = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? std::string("already exists")
                                                                         : failed("cannot create", e);
        return false;
    }
    bool ok = write_all(h, data, size) && FlushFileBuffers(h);
    DWORD code = GetLastError();
    if (!CloseHandle(h) && ok) {
        ok = false;
        code = GetLastError();
    }
    if (!ok) {
        DeleteFileW(target.c_str()); // ours: created above, never someone else's file
        if (error)
            *error = failed("write failed", code);
        return false;
    }
    return true;
}

bool write_synced(const std::filesystem::path& path, const void* data, size_t size)
{
    HANDLE h = create_new(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = write_all(h, data, size) && FlushFileBuffers(h);
    if (!CloseHandle(h))
        ok = false;
    if (!ok)
        DeleteFileW(path.c_str());
    return ok;
}

bool move_durable(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // write-through: the call returns once the move is on disk
    return move_over(from, to);
}

PublishResult publish_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, int* os_error)
{
    // without MOVEFILE_REPLACE_EXISTING the move refuses an existing name
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return PublishResult::published;
    const DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)
        return PublishResult::exists;
    if (os_error)
        *os_error = (int)e;
    return PublishResult::failed;
}

bool append_synced(const std::filesystem::path& path, const void* data, size_t size)
{
    // append access only: every write lands at the end, whoever else writes
    HANDLE h = create_new(path.c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    LARGE_INTEGER end;
    if (!GetFileSizeEx(h, &end)) {
        ok = false;
    } else if (end.QuadPart > 0) {
        LARGE_INTEGER at;
        at.QuadPart = end.QuadPart - 1;
        char last = 0;
        DWORD n = 0;
        if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !ReadFile(h, &last, 1, &n, nullptr) || n != 1)
            ok = false;
        else if (last != '\n')
            ok = write_all(h, "\n", 1);
    }
    ok = ok && write_all(h, data, size) && FlushFileBuffers(h);
    if (!CloseHandle(h))
        ok = false;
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
    // a random name that CreateDirectoryW claims only when it is new; the
    // folder inherits the per-user ACL of its parent
    DWORD code = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 100 && code == ERROR_ALREADY_EXISTS; ++attempt) {
        std::random_device rd;
        const uint64_t r = (uint64_t(rd()) << 32) ^ rd();
        wchar_t tail[20];
        swprintf(tail, 20, L"%016llx", (unsigned long long)r);
        const std::filesystem::path p = parent / (std::filesystem::path(prefix).wstring() + tail);
        if (CreateDirectoryW(p.c_str(), nullptr)) {
            out = p;
            return true;
        }
        code = GetLastError();
    }
    if (error)
        *error = os_error_text(int(code));
    return false;
}

std::string os_error_text(int os_error)
{
    std::string text = psx_win32::error_text("", DWORD(os_error));
    text.erase(0, 2); // the ": " after the empty step
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace psx
