// Executable path and folder on Win32: GetModuleFileNameW, kept in UTF-8.
#include "platform/psx_paths.h"

#include "platform/psx_win32_text.h"

#include <windows.h>

const std::string& psx_exe_path()
{
    static const std::string path = [] {
        std::wstring buf(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
            if (n == 0)
                return std::string();
            // a full buffer may be a cut path: grow rather than report a wrong one
            if (n < buf.size())
                return psx_win32::narrow(buf.data(), n);
            if (buf.size() >= 32768)
                return std::string();
            buf.resize(buf.size() * 2);
        }
    }();
    return path;
}

const std::string& psx_exe_dir()
{
    static const std::string dir = [] {
        const std::string& p = psx_exe_path();
        const size_t slash = p.find_last_of("\\/");
        if (slash == std::string::npos)
            return std::string();
        // a drive root keeps its separator ("C:\")
        return slash == 2 && p[1] == ':' ? p.substr(0, 3) : p.substr(0, slash);
    }();
    return dir;
}

std::string psx_exe_relative(const std::string& name)
{
    const std::string& d = psx_exe_dir();
    if (d.empty())
        return name;
    if (d.back() == '\\' || d.back() == '/')
        return d + name;
    return d + "\\" + name;
}
