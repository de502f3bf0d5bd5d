// Executable path and folder, POSIX form (/proc/self/exe).
#include "platform/psx_paths.h"

#include <climits>
#include <unistd.h>

const std::string& psx_exe_path()
{
    static const std::string path = [] {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
        // a full buffer may be a cut path: report nothing rather than a wrong one
        if (n <= 0 || size_t(n) >= sizeof buf)
            return std::string();
        return std::string(buf, size_t(n));
    }();
    return path;
}

const std::string& psx_exe_dir()
{
    static const std::string dir = [] {
        const std::string& p = psx_exe_path();
        size_t slash = p.find_last_of('/');
        if (slash == std::string::npos)
            return std::string();
        return slash == 0 ? std::string("/") : p.substr(0, slash);
    }();
    return dir;
}

std::string psx_exe_relative(const std::string& name)
{
    const std::string& d = psx_exe_dir();
    if (d.empty())
        return name;
    if (d.back() == '/')
        return d + name;
    return d + "/" + name;
}
