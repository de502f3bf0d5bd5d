// Win32 processes: CreateProcessW with a command line quoted from the
// argument vector the way the C runtime splits it again, so every argument
// arrives word for word; no shell is involved.
#include "platform/psx_process.h"

#include "platform/psx_paths.h"
#include "platform/psx_win32_text.h"

#include <windows.h>
#include <shellapi.h>
#include <stdlib.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

// Children started here, by id, so a wait uses the handle taken at start
// (an id alone may already name another process).
std::mutex s_children_lock;
std::map<long, HANDLE> s_children;
// Processor time of the children waited for, in 100 ns ticks.
std::atomic<unsigned long long> s_children_cpu_ticks{0};

unsigned long long ticks_of(const FILETIME& t) { return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime; }

// One argument as CommandLineToArgvW and the C runtime read it back:
// quoted when needed, backslashes doubled only before a quote.
void append_quoted(std::wstring& line, const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        if (c == L'"')
            line.append(slashes * 2 + 1, L'\\');
        else
            line.append(slashes, L'\\');
        slashes = 0;
        line += c;
    }
    line.append(slashes * 2, L'\\');
    line += L'"';
}

std::wstring command_line(const std::string& program, const std::vector<std::string>& args)
{
    std::wstring line;
    // argv[0] has rules of its own (no escapes): quote it whole
    line += L'"';
    line += psx_win32::widen(program);
    line += L'"';
    for (const std::string& a : args) {
        line += L' ';
        append_quoted(line, psx_win32::widen(a));
    }
    return line;
}

} // namespace

long psx_process_id()
{
    return long(GetCurrentProcessId());
}

int psx_env_set(const char* name, const char* value)
{
    if (!name || !*name || !value || std::string(name).find('=') != std::string::npos)
        return 0;
    // the C runtime's copy (getenv) and the process's own (children) alike
    return _wputenv_s(psx_win32::widen(name).c_str(), psx_win32::widen(value).c_str()) == 0 &&
                   SetEnvironmentVariableW(psx_win32::widen(name).c_str(), psx_win32::widen(value).c_str())
               ? 1
               : 0;
}

int psx_process_spawn(const std::string& program, const std::vector<std::string>& args,
                      long* pid, std::string* error)
{
    if (program.empty()) {
        if (error)
            *error = "No program was given to start.";
        return 0;
    }
    if (program.find('"') != std::string::npos) {
        if (error)
            *error = "Cannot start " + program + ": a program path cannot hold a quote.";
        return 0;
    }
    const std::wstring app = psx_win32::widen(program);
    std::wstring line = command_line(program, args);
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    // the application name is given, so nothing is searched for
    if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &si, &pi)) {
        if (error)
            *error = psx_win32::error_text("Cannot start " + program, GetLastError());
        return 0;
    }
    CloseHandle(pi.hThread);
    {
        std::lock_guard<std::mutex> lock(s_children_lock);
        s_children[long(pi.dwProcessId)] = pi.hProcess;
    }
    if (pid)
        *pid = long(pi.dwProcessId);
    return 1;
}

int psx_process_wait(long pid, int* exit_code)
{
    HANDLE h = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_children_lock);
        auto it = s_children.find(pid);
        if (it == s_children.end())
            return 0;
        h = it->second;
        s_children.erase(it);
    }
    DWORD code = 0;
    const bool ok = WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(h, &code);
    FILETIME created, exited, kernel, user;
    if (ok && GetProcessTimes(h, &created, &exited, &kernel, &user))
        s_children_cpu_ticks += ticks_of(kernel) + ticks_of(user);
    CloseHandle(h);
    if (!ok)
        return 0;
    if (exit_code)
        *exit_code = int(code);
    return 1;
}

unsigned long long psx_process_children_cpu_ms()
{
    return s_children_cpu_ticks.load() / 10000ull;
}

int psx_process_relaunch(const std::vector<std::string>& args, std::string* error)
{
    const std::string& self = psx_exe_path();
    if (self.empty()) {
        if (error)
            *error = "The path of this program is unknown, so it cannot be started again.";
        return 0;
    }
    long pid = 0;
    if (!psx_process_spawn(self, args, &pid, error))
        return 0;
    // not waited for: let the handle go
    std::lock_guard<std::mutex> lock(s_children_lock);
    auto it = s_children.find(pid);
    if (it != s_children.end()) {
        CloseHandle(it->second);
        s_children.erase(it);
    }
    return 1;
}

bool psx_process_own_arguments(std::vector<std::string>& out)
{
    out.clear();
    int n = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!argv)
        return false;
    for (int i = 0; i < n; i++)
        out.push_back(psx_win32::narrow(argv[i], wcslen(argv[i])));
    LocalFree(argv);
    return !out.empty();
}

std::string psx_find_program(const std::string& name)
{
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos)
        return {};
    const wchar_t* path = _wgetenv(L"PATH");
    if (!path)
        return {};
    // a name without an extension is looked for as a program (.exe, .com)
    std::vector<std::wstring> names;
    const std::wstring wide = psx_win32::widen(name);
    if (wide.find(L'.') == std::wstring::npos) {
        names.push_back(wide + L".exe");
        names.push_back(wide + L".com");
    } else {
        names.push_back(wide);
    }
    const std::wstring all = path;
    size_t pos = 0;
    while (pos <= all.size()) {
        const size_t end = all.find(L';', pos);
        const size_t stop = end == std::wstring::npos ? all.size() : end;
        std::wstring dir = all.substr(pos, stop - pos);
        if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"')
            dir = dir.substr(1, dir.size() - 2);
        // unlike POSIX, an empty entry is skipped: the current folder is not searched
        if (!dir.empty()) {
            for (const std::wstring& n : names) {
                const std::wstring candidate = dir + L"\\" + n;
                const DWORD attrs = GetFileAttributesW(candidate.c_str());
                if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY))
                    return psx_win32::narrow(candidate);
            }
        }
        if (end == std::wstring::npos)
            break;
        pos = end + 1;
    }
    return {};
}
