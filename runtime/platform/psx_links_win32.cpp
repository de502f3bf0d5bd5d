// Win32 folder links: directory symbolic links (allowed without elevation
// where developer mode is on); where that is refused the caller copies.
#include "platform/psx_links.h"

#include <windows.h>

#include <string>

#include "platform/psx_win32_text.h"

#ifndef SYMBOLIC_LINK_FLAG_DIRECTORY
// Creates directory symbolic links and detects links through file attributes, with paths widened
// to UTF-16 for the system calls. The two flags are defined here only when the Windows headers
// lack them.
#define SYMBOLIC_LINK_FLAG_DIRECTORY 0x1
#endif
#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

int psx_dir_link_create(const char* link, const char* target)
{
    if (!link || !target || !*link || !*target)
        return 0;
    const std::wstring t = psx_win32::widen(target);
    wchar_t abs[32768];
    const DWORD n = GetFullPathNameW(t.c_str(), 32768, abs, nullptr);
    // 0 means failure; when the buffer is too small the call returns the size it needs, so a
    // result at or past the capacity means abs was not filled.
    if (n == 0 || n >= 32768)
        return 0;
    const DWORD attr = GetFileAttributesW(abs);
    // The link is created as a directory link, so a missing target or a plain file is turned down
    // first.
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    const std::wstring l = psx_win32::widen(link);
    return CreateSymbolicLinkW(l.c_str(), abs,
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
               ? 1
               : 0;
}

int psx_path_is_link(const char* path)
{
    if (!path || !*path)
        return 0;
    const DWORD attr = GetFileAttributesW(psx_win32::widen(path).c_str());
    // The attributes are those of the entry itself, not its target; junctions carry the reparse
    // flag as well as symbolic links.
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT) ? 1 : 0;
}
