// Test helper: writes its arguments after the first two, each followed by a
// NUL byte, into the file named by the first, then the value of
// KELVANITE_TEST_VAR when set; exits with the code given as the second,
// after keeping a processor busy for KELVANITE_TEST_SPIN_MS milliseconds
// when that is set.
// Arguments and the variable are written in UTF-8 (on Windows read wide, so
// the ANSI code page cannot change them).
//
// With "--child" first it acts as a watched child instead, doing its other
// arguments in order: "env" prints its environment, one entry a line; "cwd"
// its working folder; "err TEXT" prints TEXT on standard error; "sleep MS";
// "exit N" ends with N; on Windows "priority" prints its priority class and
// "spawn-sleeper" starts a copy of itself that sleeps 30 s, sharing its
// output, and prints that copy's process id.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <wchar.h>

static double own_cpu_ms()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) { return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime; };
    return double(ticks(kernel) + ticks(user)) / 10000.0;
}
#else
#include <ctime>
#include <unistd.h>

extern char** environ;

static double own_cpu_ms() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }
#endif

// processor time, not wall time: a busy machine may run us for less
static void spin_as_asked()
{
    const char* ms = std::getenv("KELVANITE_TEST_SPIN_MS");
    if (!ms)
        return;
    const double until = own_cpu_ms() + std::atoi(ms);
    volatile unsigned sink = 0;
    while (own_cpu_ms() < until)
        sink = sink + 1;
}

#ifdef _WIN32
static std::string utf8(const wchar_t* w)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? size_t(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

static int child_main(int argc, wchar_t** argv)
{
    for (int i = 2; i < argc; i++) {
        const std::wstring a = argv[i];
        const wchar_t* next = i + 1 < argc ? argv[i + 1] : L"";
        if (a == L"env") {
            wchar_t* block = GetEnvironmentStringsW();
            for (const wchar_t* e = block; e && *e; e += wcslen(e) + 1)
                std::printf("%s\n", utf8(e).c_str());
            FreeEnvironmentStringsW(block);
        } else if (a == L"cwd") {
            wchar_t dir[4096];
            GetCurrentDirectoryW(4096, dir);
            std::printf("%s\n", utf8(dir).c_str());
        } else if (a == L"err") {
            std::fprintf(stderr, "%s\n", utf8(next).c_str());
            ++i;
        } else if (a == L"sleep") {
            std::fflush(stdout);
            Sleep(DWORD(_wtoi(next)));
            ++i;
        } else if (a == L"exit") {
            std::fflush(stdout);
            return _wtoi(next);
        } else if (a == L"priority") {
            std::printf("%lu\n", (unsigned long)GetPriorityClass(GetCurrentProcess()));
        } else if (a == L"spawn-sleeper") {
            wchar_t self[4096];
            GetModuleFileNameW(nullptr, self, 4096);
            std::wstring line = L"\"" + std::wstring(self) + L"\" --child sleep 30000";
            STARTUPINFOW si;
            ZeroMemory(&si, sizeof si);
            si.cb = sizeof si;
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
            si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
            si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
            PROCESS_INFORMATION pi;
            if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
                return 102;
            std::printf("%lu\n", (unsigned long)pi.dwProcessId);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        std::fflush(stdout);
    }
    return 0;
}

int main()
{
    int argc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (wargv && argc >= 2 && std::wstring(wargv[1]) == L"--child")
        return child_main(argc, wargv);
    if (!wargv || argc < 3)
        return 100;
    FILE* f = _wfopen(wargv[1], L"wb");
    if (!f)
        return 101;
    for (int i = 3; i < argc; i++) {
        std::fputs(utf8(wargv[i]).c_str(), f);
        std::fputc('\0', f);
    }
    if (const wchar_t* v = _wgetenv(L"KELVANITE_TEST_VAR"); v && *v) {
        std::fputs(("env=" + utf8(v)).c_str(), f);
        std::fputc('\0', f);
    }
    std::fclose(f);
    spin_as_asked();
    return _wtoi(wargv[2]);
}
#else
static int child_main(int argc, char** argv)
{
    for (int i = 2; i < argc; i++) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "env") {
            for (char** e = environ; e && *e; ++e)
                std::printf("%s\n", *e);
        } else if (a == "cwd") {
            char dir[4096];
            if (getcwd(dir, sizeof dir))
                std::printf("%s\n", dir);
        } else if (a == "err") {
            std::fprintf(stderr, "%s\n", next);
            ++i;
        } else if (a == "sleep") {
            std::fflush(stdout);
            usleep(useconds_t(std::atoi(next)) * 1000u);
            ++i;
        } else if (a == "exit") {
            std::fflush(stdout);
            return std::atoi(next);
        }
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--child")
        return child_main(argc, argv);
    if (argc < 3)
        return 100;
    FILE* f = std::fopen(argv[1], "wb");
    if (!f)
        return 101;
    for (int i = 3; i < argc; i++) {
        std::fputs(argv[i], f);
        std::fputc('\0', f);
    }
    if (const char* v = std::getenv("KELVANITE_TEST_VAR")) {
        std::fputs("env=", f);
        std::fputs(v, f);
        std::fputc('\0', f);
    }
    std::fclose(f);
    spin_as_asked();
    return std::atoi(argv[2]);
}
#endif
