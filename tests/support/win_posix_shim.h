// The few POSIX calls the tests make for themselves (environment switches,
// scratch folders), on Windows. Included first in every test source of the
// Windows cross build; the runtime itself never sees it.
#pragma once
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name)
{
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Replaces the trailing XXXXXX and creates the folder; null on failure.
inline char* mkdtemp(char* tmpl)
{
    const size_t n = strlen(tmpl);
    if (n < 6 || strcmp(tmpl + n - 6, "XXXXXX") != 0) return nullptr;
    char saved[7];
    memcpy(saved, tmpl + n - 6, 7);
    for (int attempt = 0; attempt < 100; ++attempt) {
        memcpy(tmpl + n - 6, saved, 7);
        if (_mktemp_s(tmpl, n + 1) != 0) return nullptr;
        if (_mkdir(tmpl) == 0) return tmpl;
    }
    return nullptr;
}
#endif
