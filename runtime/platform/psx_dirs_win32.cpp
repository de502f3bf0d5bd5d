// Win32 folders: FindFirstFileExW with a shell-pattern match of our own
// (fnmatch's rules in the C locale, byte by byte, as on POSIX), file information by handle for kinds and
// times (links followed), the security descriptor for owners and writers,
// and the final path of a handle for resolved paths.
#include "platform/psx_dirs.h"

#include "platform/psx_win32_text.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <string.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One bracket expression at p (just past '['); sets *end past its ']'.
// Returns whether c is in it; an unclosed bracket is a plain '['.
bool bracket_match(const char* p, unsigned char c, const char** end, bool* valid)
{
    const bool negate = *p == '!' || *p == '^';
    if (negate) ++p;
    bool in = false, first = true;
    // A ']' in first place, also after '!' or '^', is a member and not the end: "[]a]" holds ']'
    // and 'a'.
    while (*p && (*p != ']' || first)) {
        first = false;
        unsigned char lo = (unsigned char)*p++;
        if (lo == '\\' && *p) lo = (unsigned char)*p++;
        unsigned char hi = lo;
        // A '-' just before the closing ']' is a plain member: "[a-]" holds 'a' and '-', while
        // "[a-c]" sets lo to 'a' and hi to 'c'.
        if (*p == '-' && p[1] && p[1] != ']') {
            hi = (unsigned char)p[1];
            p += 2;
            if (hi == '\\' && *p) hi = (unsigned char)*p++;
        }
        if (c >= lo && c <= hi) in = true;
    }
    *valid = *p == ']';
    *end = *p ? p + 1 : p;
    // Comparing the two flags inverts the result for a negated set: with "[!a]", 'b' is not found,
    // and false differs from true, so it matches.
    return in != negate;
}

// The whole name must match, not just its beginning; each '*' that has more pattern after it
// recurses.
bool pattern_match(const char* p, const char* s)
{
    while (*p) {
        switch (*p) {
        case '*': {
            while (*p == '*') ++p;
            if (!*p) return true;
            // The rest of the pattern is tried at every position: for "*.so" and "a.so.so", ".so"
            // fails at index 1 because text is left over, and matches at index 4.
            for (;; ++s) {
                if (pattern_match(p, s)) return true;
                if (!*s) return false;
            }
        }
        case '?':
            if (!*s) return false;
            ++s;
            ++p;
            continue;
        case '[': {
            if (!*s) return false;
            const char* end = nullptr;
            bool valid = false;
            const bool in = bracket_match(p + 1, (unsigned char)*s, &end, &valid);
            if (valid) {
                if (!in) return false;
                p = end;
                ++s;
                continue;
            }
            break; // a lone '[' stands for itself
        }
        case '\\':
            // The next character is then compared literally, so "\*" matches only a star; a
            // backslash at the very end stands for itself.
            if (p[1]) ++p;
            break;
        default: break;
        }
        // This also catches a name that has run out, since its terminator differs from any
        // remaining pattern character, so s never moves past the end.
        if (*p != *s) return false;
        ++p;
        ++s;
    }
    return !*s;
}

HANDLE open_entry(const char* path, DWORD access)
{
    if (!path || !*path) return INVALID_HANDLE_VALUE;
    const std::wstring wide = psx_win32::widen(path);
    // Backup semantics are what let CreateFileW open a folder. Sharing everything keeps this short
    // look from blocking other users of the entry, and without the reparse point flag links are
    // followed.
    return CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool info_of(const char* path, BY_HANDLE_FILE_INFORMATION* info)
{
    // Attribute access is enough here, so the kind and time of a file can be had even when its
    // contents may not be read.
    HANDLE h = open_entry(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, info) != 0;
    CloseHandle(h);
    return ok;
}

bool is_dir(const BY_HANDLE_FILE_INFORMATION& i) { return (i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool is_file(const BY_HANDLE_FILE_INFORMATION& i)
{
    return !(i.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

// The path a handle has open, without the "\\\\?\\" prefix. 1 when it fits out.
int final_path(HANDLE h, char* out, size_t out_size)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, full.data(), DWORD(full.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // On success the call returns the length without the terminator; when the buffer is too small
    // it returns the size needed, which is never below the buffer's size.
    if (n >= full.size()) {
        full.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, full.data(), DWORD(full.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    // Zero is a failure; a length that still does not fit means the path grew between the two
    // calls.
    if (n == 0 || n >= full.size()) return 0;
    full.resize(n);
    // "\\?\C:\..." to "C:\...", "\\?\UNC\host\..." to "\\host\..."
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) full = L"\\\\" + full.substr(8);
    else if (full.rfind(L"\\\\?\\", 0) == 0) full = full.substr(4);
    const std::string text = psx_win32::narrow(full);
    // The limit applies to the narrowed bytes, whose number can differ from that of the wide
    // characters; out is not touched when they do not fit.
    if (text.size() >= out_size) return 0;
    memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

bool same_sid(PSID a, PSID b) { return a && b && IsValidSid(a) && IsValidSid(b) && EqualSid(a, b); }

// The user this process runs as.
bool process_user(std::vector<unsigned char>& buffer)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    // This first call has no buffer and is expected to fail; it only reports the size. The buffer
    // then holds both the TOKEN_USER and the SID it points to, so it must outlive any use of that
    // SID.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size ? size : 1);
    const bool ok = size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    return ok;
}

// 1 when an allowing entry of the list lets someone other than the owner,
// the system or the administrators change what the entry holds.
bool others_may_write(const ACL* acl, PSID owner)
{
    constexpr ACCESS_MASK kWrite = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                   FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                   GENERIC_ALL;
    unsigned char system_sid[SECURITY_MAX_SID_SIZE], admins_sid[SECURITY_MAX_SID_SIZE];
    DWORD n1 = sizeof system_sid, n2 = sizeof admins_sid;
    const bool have_system = CreateWellKnownSid(WinLocalSystemSid, nullptr, system_sid, &n1);
    const bool have_admins = CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins_sid, &n2);
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        // An entry that cannot be read counts as a foreign writer, so doubt makes the path not
        // private.
        if (!GetAce(const_cast<ACL*>(acl), i, &ace)) return true;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // A deny entry is passed over and never offsets an allowing one, so the answer can be
        // stricter than the real access.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        // Such an entry only serves as a model for children and grants nothing on this object.
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (!(allowed->Mask & kWrite)) continue;
        // SidStart is the first word of a SID of variable length stored inside the entry, so the
        // pointer is valid only as long as the list.
        PSID who = const_cast<DWORD*>(&allowed->SidStart);
        if (same_sid(who, owner) || (have_system && same_sid(who, system_sid)) ||
            (have_admins && same_sid(who, admins_sid)))
            continue;
        return true;
    }
    return false;
}

} // namespace

extern "C" {

int psx_dir_match(const char* dir, const char* pattern, int kind,
                  int (*visit)(void* user, const char* name), void* user)
{
    if (!dir || !pattern) return -1;
    // Everything is listed and filtered afterwards, because the system's own wildcards ignore case
    // and follow other rules than pattern_match().
    const std::wstring wide = psx_win32::widen(std::string(dir) + "\\*");
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    // A listing with no entry at all is an empty result, not an error.
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    std::vector<std::string> names;
    do {
        const std::string name = psx_win32::narrow(fd.cFileName, wcslen(fd.cFileName));
        // In a do-while, continue goes to the condition, so the next entry is still fetched.
        if (name == "." || name == "..") continue;
        if (pattern_match(pattern, name.c_str())) names.push_back(name);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::sort(names.begin(), names.end());
    int visited = 0;
    std::string full;
    for (const std::string& name : names) {
        full.assign(dir).append("\\").append(name);
        BY_HANDLE_FILE_INFORMATION info;
        // The information comes from the opened entry and not from the find data, which would
        // describe a link instead of its target.
        if (!info_of(full.c_str(), &info)) continue;
        if (kind == PSX_DIR_FOLDERS ? !is_dir(info) : !is_file(info)) continue;
        // The name at which visit stops the walk is included in the count.
        ++visited;
        if (visit && visit(user, name.c_str())) break;
    }
    return visited;
}

int psx_path_is_dir(const char* path)
{
    BY_HANDLE_FILE_INFORMATION info;
    return info_of(path, &info) && is_dir(info);
}

int psx_path_is_file(const char* path)
{
    BY_HANDLE_FILE_INFORMATION info;
    return info_of(path, &info) && is_file(info);
}

uint64_t psx_path_mtime(const char* path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!info_of(path, &info)) return 0;
    // 100 ns ticks since 1601
    const uint64_t ticks = (uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    constexpr uint64_t kEpoch = 116444736000000000ull;
    // An earlier time gives 0, the same as unknown, where the unsigned subtraction would wrap to a
    // huge value. One tick past kEpoch gives 100.
    return ticks < kEpoch ? 0 : (ticks - kEpoch) * 100;
}

int psx_path_private(const char* path)
{
    HANDLE h = open_entry(path, READ_CONTROL);
    if (h == INVALID_HANDLE_VALUE) return 0;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // owner and dacl point into sd, so sd may be freed only after the last check; the file handle
    // is no longer needed once the call returns.
    const DWORD rc = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                     &owner, nullptr, &dacl, nullptr, &sd);
    CloseHandle(h);
    if (rc != ERROR_SUCCESS) return 0;
    std::vector<unsigned char> user;
    int result = 0;
    // The owner must be the process's user itself: an entry owned by the administrators group is
    // not private, although others_may_write() tolerates that group as a writer.
    if (process_user(user) && same_sid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid))
        result = dacl && !others_may_write(dacl, owner); // no list at all lets everyone in
    LocalFree(sd);
    return result;
}

int psx_path_resolve(const char* path, char* out, size_t out_size)
{
    if (!path || !out || out_size == 0) return 0;
    // Asking for no access rights is enough to query the path, so this also works for entries that
    // may not be read.
    HANDLE h = open_entry(path, 0);
    if (h == INVALID_HANDLE_VALUE) return 0;
    const int fits = final_path(h, out, out_size);
    CloseHandle(h);
    return fits;
}

int psx_file_open_read(const char* path)
{
    if (!path || !*path) return -1;
    const std::wstring wide = psx_win32::widen(path);
    // no write or delete sharing: while the handle is open, the file cannot
    // be changed, renamed or replaced under it
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info;
    // The type is tested first so that a device or pipe opened by name is turned away before it is
    // asked for file information.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) || !is_file(info)) {
        CloseHandle(h);
        return -1;
    }
    const int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | _O_BINARY);
    // On success the descriptor owns the handle, and closing it closes both; on failure the handle
    // is still ours to close.
    if (fd < 0) CloseHandle(h);
    return fd;
}

int psx_file_handle_resolve(int handle, char* out, size_t out_size)
{
    if (handle < 0 || !out || out_size < 2) return 0;
    // The handle is only borrowed from the descriptor and must not be closed here.
    const intptr_t h = _get_osfhandle(handle);
    if (h == -1) return 0;
    return final_path((HANDLE)h, out, out_size);
}

void psx_file_handle_close(int handle)
{
    if (handle >= 0) _close(handle);
}

int psx_file_touch(const char* path)
{
    if (!path || !*path) return 0;
    const std::wstring wide = psx_win32::widen(path);
    // CREATE_NEW fails when the name is taken, so an existing file is never emptied.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return 1;
    }
    // A file that was already there, or that another process created first, counts as success; a
    // folder of that name does not.
    return psx_path_is_file(path);
}

} // extern "C"
