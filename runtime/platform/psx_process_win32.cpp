// Win32 processes: CreateProcessW with a command line quoted from the
// argument vector the way the C runtime splits it again, so every argument
// arrives word for word; no shell is involved. Watched children run in a job
// object of their own (killed whole, and killed when this process ends) at
// below-normal priority, with an environment block built from the caller's
// list and one anonymous pipe for their standard output and error.
#include "platform/psx_process.h"

#include "platform/psx_child_program.h"
#include "platform/psx_paths.h"
#include "platform/psx_win32_text.h"

#include <windows.h>
#include <shellapi.h>
#include <ctype.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <wchar.h>

#include <algorithm>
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

namespace {

// A watched child's process and the job that holds it and its own children
// (null when it runs without one).
// Handles are closed under s_children_lock, so a kill from another thread
// never meets a closed one.
struct Watched {
    HANDLE process;
    HANDLE job;
};
std::map<long, Watched> s_watched;
// Inheritable handles exist only inside one start at a time, so no other
// child can inherit (and hold open) another child's pipe.
std::mutex s_start_lock;

// What a kill leaves as the exit code: 128 + SIGKILL, as on POSIX.
constexpr UINT kKilledExitCode = 128 + 9;

// "NAME=value" entries, each NUL-terminated, then one more NUL; sorted by
// name ignoring case, as Windows expects of a block.
std::wstring environment_block(const std::vector<std::string>& env)
{
    std::vector<std::wstring> entries;
    for (const std::string& e : env)
        entries.push_back(psx_win32::widen(e));
    auto name_less = [](const std::wstring& a, const std::wstring& b) {
        const size_t na = a.find(L'=', 1), nb = b.find(L'=', 1);
        return _wcsicmp(a.substr(0, na).c_str(), b.substr(0, nb).c_str()) < 0;
    };
    std::stable_sort(entries.begin(), entries.end(), name_less);
    std::wstring block;
    for (const std::wstring& e : entries) {
        block += e;
        block += L'\0';
    }
    if (env.empty())
        block += L'\0';
    block += L'\0';
    return block;
}

// A job whose processes all end when its last handle closes.
HANDLE make_job()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    ZeroMemory(&limits, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

void close_handle(HANDLE& h)
{
    if (h && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = nullptr;
}

} // namespace

int psx_child_start(const PsxChildSpec& spec, PsxChild* child, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return 0;
    };
    std::string program;
    if (!psx_child_program(spec, child, &program, error))
        return 0;
    const std::wstring app = psx_win32::widen(program);
    std::wstring line = command_line(spec.argv[0], std::vector<std::string>(spec.argv.begin() + 1, spec.argv.end()));
    const std::wstring env = environment_block(spec.env);
    const std::wstring cwd = psx_win32::widen(spec.cwd);

    DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | CREATE_NO_WINDOW;

    std::lock_guard<std::mutex> start(s_start_lock);
    // without a job (none can be made) the child still runs: a kill then
    // reaches only the child itself
    HANDLE job = make_job();
    SECURITY_ATTRIBUTES inherit;
    ZeroMemory(&inherit, sizeof inherit);
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    HANDLE read_end = nullptr, write_end = nullptr;
    HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null_in == INVALID_HANDLE_VALUE || !CreatePipe(&read_end, &write_end, &inherit, 0) ||
        !SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0)) {
        const std::string why = psx_win32::error_text("Cannot make the pipes for " + program, GetLastError());
        close_handle(null_in);
        close_handle(read_end);
        close_handle(write_end);
        close_handle(job);
        return fail(why);
    }

    STARTUPINFOEXW si;
    ZeroMemory(&si, sizeof si);
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = null_in;
    si.StartupInfo.hStdOutput = write_end;
    si.StartupInfo.hStdError = write_end;
    // the child inherits these two handles and nothing else of ours
    HANDLE inherited[2] = {null_in, write_end};
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list(list_size ? list_size : 1);
    auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    bool have_list = list_size && InitializeProcThreadAttributeList(attrs, 1, 0, &list_size);
    if (have_list && UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                               sizeof inherited, nullptr, nullptr)) {
        si.lpAttributeList = attrs;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    } else {
        si.StartupInfo.cb = sizeof si.StartupInfo;
    }

    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    // the application name is given, so nothing is searched for
    const BOOL started = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                        const_cast<wchar_t*>(env.data()), cwd.empty() ? nullptr : cwd.c_str(),
                                        &si.StartupInfo, &pi);
    const DWORD start_error = GetLastError();
    if (have_list)
        DeleteProcThreadAttributeList(attrs);
    close_handle(null_in);
    close_handle(write_end);
    if (!started) {
        close_handle(read_end);
        close_handle(job);
        return fail(psx_win32::error_text("Cannot start " + program, start_error));
    }
    // in the job before it runs a single instruction, so nothing it starts
    // can escape it; a job it cannot join is dropped
    if (job && !AssignProcessToJobObject(job, pi.hProcess))
        close_handle(job);
    const int out = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_BINARY);
    if (out < 0) {
        TerminateProcess(pi.hProcess, kKilledExitCode);
        WaitForSingleObject(pi.hProcess, INFINITE);
        close_handle(pi.hThread);
        close_handle(pi.hProcess);
        close_handle(read_end);
        close_handle(job);
        return fail("Cannot start " + program + ": no file descriptor is left for its output.");
    }
    if (spec.lower_priority) {
        // set while it is suspended, so it runs lower from its first
        // instruction; never above the program that started it
        SetPriorityClass(pi.hProcess, GetPriorityClass(GetCurrentProcess()) == IDLE_PRIORITY_CLASS
                                          ? IDLE_PRIORITY_CLASS
                                          : BELOW_NORMAL_PRIORITY_CLASS);
    }
    ResumeThread(pi.hThread);
    close_handle(pi.hThread);
    {
        std::lock_guard<std::mutex> lock(s_children_lock);
        s_watched[long(pi.dwProcessId)] = Watched{pi.hProcess, job};
    }
    child->pid = long(pi.dwProcessId);
    child->out = out;
    return 1;
}

long psx_child_read(PsxChild* child, void* buffer, size_t size)
{
    if (!child || child->out < 0)
        return -1;
    const intptr_t h = _get_osfhandle(child->out);
    if (h == -1)
        return -1;
    if (size == 0)
        return 0;
    const DWORD want = size > 0x10000000u ? 0x10000000u : DWORD(size);
    for (;;) {
        DWORD n = 0;
        if (ReadFile(reinterpret_cast<HANDLE>(h), buffer, want, &n, nullptr)) {
            // a zero-byte write by the child is no end of file
            if (n > 0)
                return long(n);
            continue;
        }
        // every writer closed its end
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
}

void psx_child_close_output(PsxChild* child)
{
    if (child && child->out >= 0) {
        _close(child->out);
        child->out = -1;
    }
}

int psx_child_wait(PsxChild* child, int* exit_code)
{
    if (!child || child->pid <= 0)
        return 0;
    const long pid = child->pid;
    child->pid = -1;
    HANDLE process = nullptr;
    {
        // stays listed while waited for, so a kill from another thread reaches it
        std::lock_guard<std::mutex> lock(s_children_lock);
        auto it = s_watched.find(pid);
        if (it == s_watched.end())
            return 0;
        process = it->second.process;
    }
    DWORD code = 0;
    const bool ok = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    FILETIME created, exited, kernel, user;
    if (ok && GetProcessTimes(process, &created, &exited, &kernel, &user))
        s_children_cpu_ticks += ticks_of(kernel) + ticks_of(user);
    {
        std::lock_guard<std::mutex> lock(s_children_lock);
        auto it = s_watched.find(pid);
        if (it != s_watched.end()) {
            CloseHandle(it->second.process);
            // anything of its group still running ends with the job
            if (it->second.job)
                CloseHandle(it->second.job);
            s_watched.erase(it);
        }
    }
    if (!ok)
        return 0;
    if (exit_code)
        *exit_code = int(code);
    return 1;
}

void psx_child_kill(long pid)
{
    if (pid <= 0)
        return;
    std::lock_guard<std::mutex> lock(s_children_lock);
    auto it = s_watched.find(pid);
    if (it == s_watched.end())
        return;
    if (!it->second.job || !TerminateJobObject(it->second.job, kKilledExitCode))
        TerminateProcess(it->second.process, kKilledExitCode);
}

std::vector<std::string> psx_environment_copy()
{
    std::vector<std::string> out;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return out;
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1)
        out.push_back(psx_win32::narrow(e, wcslen(e)));
    FreeEnvironmentStringsW(block);
    return out;
}

void psx_env_list_set(std::vector<std::string>& env, const std::string& name, const std::string& value)
{
    // Windows compares variable names without regard to case
    auto same_name = [&](const std::string& entry) {
        if (entry.size() <= name.size() || entry[name.size()] != '=')
            return false;
        for (size_t i = 0; i < name.size(); ++i) {
            const unsigned char a = (unsigned char)entry[i], b = (unsigned char)name[i];
            if (a != b && !(a < 128 && b < 128 && tolower(a) == tolower(b)))
                return false;
        }
        return true;
    };
    env.erase(std::remove_if(env.begin(), env.end(), same_name), env.end());
    env.push_back(name + "=" + value);
}
