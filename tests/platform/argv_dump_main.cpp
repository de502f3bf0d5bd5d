// Test helper: writes its arguments after the first two, each followed by a
// NUL byte, into the file named by the first, then the value of
// KELVANITE_TEST_VAR when set; exits with the code given as the second,
// after keeping a processor busy for KELVANITE_TEST_SPIN_MS milliseconds
// when that is set.
// Arguments and the variable are written in UTF-8 (on Windows read wide, so
// the ANSI code page cannot change them).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

static double own_cpu_ms()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](const FILETIME& t) { return (unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime; };
    return double(ticks(kernel) + ticks(user)) / 10000.0;
}
#else
#include <ctime>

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

int main()
{
    int argc = 0;
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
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
int main(int argc, char** argv)
{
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
