// The launcher's UI test script text as outside input. Whatever the text:
// at most 64 commands, each non-empty, starting with neither ';' nor a
// blank and holding no ';', all inside the script's own copy; every
// decoded argument stays inside its command and inside its stated range.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "launcher/launcher_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    static LauncherScript s;
    const int n = launcher_script_load(&s, text.c_str());
    if (n < 0 || n > kLauncherScriptMaxCommands || n != s.count) abort();
    for (int i = 0; i < n; ++i) {
        const char* c = s.cmds[i];
        if (c < s.text || c >= s.text + sizeof s.text) abort();
        const size_t len = strlen(c);
        if (len == 0 || c[0] == ' ' || c[0] == ';' || memchr(c, ';', len)) abort();
        const LauncherScriptCmd d = launcher_script_decode(c);
        if (d.arg < c || d.arg > c + len) abort();
        if (!d.valid) continue;
        switch (d.kind) {
        case kScriptView:
            if (d.a < 0 || d.a > 8 || d.a == 4) abort();
            break;
        case kScriptPlayer:
            if (d.a < 0 || d.a > 7) abort();
            break;
        case kScriptPadButton:
            if (d.a < 0 || d.a > 31) abort();
            break;
        case kScriptPadAxis:
            if (d.a < 0 || d.a > 5 || d.b < -32768 || d.b > 32767) abort();
            break;
        case kScriptSize:
            if (d.a <= 0 || d.b <= 0) abort();
            break;
        case kScriptQuit:
            if (strcmp(c, "quit") != 0) abort();
            break;
        case kScriptUnknown: abort(); // unknown commands are never valid
        default: break;
        }
    }
    return 0;
}
