// The UI test script's grammar (see launcher_script.h).
#include "launcher/launcher_script.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// the argument after a keyword ending in ':', or null when cmd is another command
const char* after(const char* cmd, const char* keyword)
{
    const size_t n = strlen(keyword);
    // The result points into cmd, so it lives only as long as the command text.
    return strncmp(cmd, keyword, n) == 0 ? cmd + n : nullptr;
}

// a number the way atoi reads one, held to the int range
int read_int(const char* p, const char** end = nullptr)
{
    char* e = nullptr;
    long v = strtol(p, &e, 10);
    // A null end tells "no number here" apart from a real 0; callers that pass no end pointer
    // simply get 0 for such text.
    if (end) *end = e == p ? nullptr : e;
    // strtol already stops at the limits of long; this narrows the value further where long is
    // wider than int.
    return v < -2147483647L - 1 ? -2147483647 - 1 : v > 2147483647L ? 2147483647 : int(v);
}

// "<int><sep><int>" at the start of p (trailing text allowed, as scanf)
bool read_pair(const char* p, char sep, int* a, int* b)
{
    const char* e;
    *a = read_int(p, &e);
    // The separator must follow the first number directly: "3,-200" gives 3 and -200, while "3
    // ,-200" fails.
    if (!e || *e != sep) return false;
    *b = read_int(e + 1, &e);
    return e != nullptr;
}

} // namespace

// The commands are pointers into s->text, cut apart in place, so they last as long as s, and a
// plain copy of the struct would still point into the original. "view:lobby; wait:5;" gives 2
// commands. Text beyond the buffer and commands beyond the maximum are dropped.
int launcher_script_load(LauncherScript* s, const char* text)
{
    if (!s) return 0;
    s->count = 0;
    s->text[0] = 0;
    if (!text) return 0;
    snprintf(s->text, sizeof s->text, "%s", text);
    char* p = s->text;
    while (*p && s->count < kLauncherScriptMaxCommands) {
        while (*p == ';' || *p == ' ') ++p; // separators, then the command's leading blanks
        if (!*p) break;
        char* end = strchr(p, ';');
        // Only leading blanks are skipped, so a blank before the ';' stays part of the command.
        if (end) *end = 0;
        s->cmds[s->count++] = p;
        if (!end) break;
        p = end + 1;
    }
    return s->count;
}

int launcher_script_view(const char* name)
{
    // View numbers come from the table rather than the position in it; 4 has no name here.
    static const struct {
        const char* name;
        int view;
    } kViews[] = {{"dashboard", 0}, {"settings", 1},     {"controller", 2}, {"netplay", 3},
                  {"assist_tools", 5}, {"credits", 6}, {"lobby", 7},         {"netplay_mode", 8}};
    if (!name) return -1;
    for (const auto& v : kViews)
        if (strcmp(v.name, name) == 0) return v.view;
    return -1;
}

LauncherScriptCmd launcher_script_decode(const char* cmd)
{
    LauncherScriptCmd c = {};
    c.kind = kScriptUnknown;
    c.arg = cmd;
    if (!cmd) return c;
    const char* a;
    // Commands count as valid unless their branch checks the argument and rejects it. The capture
    // and wait numbers are passed on without a range check.
    c.valid = 1;
    if ((a = after(cmd, "view:"))) {
        c.kind = kScriptView;
        c.arg = a;
        c.a = launcher_script_view(a);
        c.valid = c.a >= 0;
    } else if ((a = after(cmd, "player:"))) {
        c.kind = kScriptPlayer;
        const int n = read_int(a);
        // Out-of-range players are clamped, not rejected: "player:9" gives 7 and "player:x" gives
        // 0.
        c.a = n < 0 ? 0 : n > 7 ? 7 : n;
    } else if ((a = after(cmd, "capbtn:"))) {
        c.kind = kScriptCapButton;
        c.a = read_int(a);
    } else if ((a = after(cmd, "cappad:"))) {
        c.kind = kScriptCapPad;
        c.a = read_int(a);
    } else if ((a = after(cmd, "caphk:"))) {
        c.kind = kScriptCapHotkey;
        c.a = read_int(a);
    } else if ((a = after(cmd, "padbutton:"))) {
        c.kind = kScriptPadButton;
        // The comma expression reads the number first and replaces a with the end pointer, so the
        // null test then rejects "padbutton:x", which would otherwise pass as button 0.
        c.valid = (c.a = read_int(a, &a), a != nullptr) && c.a >= 0 && c.a <= 31;
    } else if ((a = after(cmd, "padaxis:"))) {
        c.kind = kScriptPadAxis;
        c.valid = read_pair(a, ',', &c.a, &c.b) && c.a >= 0 && c.a <= 5 && c.b >= -32768 && c.b <= 32767;
    } else if ((a = after(cmd, "size:"))) {
        c.kind = kScriptSize;
        c.valid = read_pair(a, 'x', &c.a, &c.b) && c.a > 0 && c.b > 0;
    } else if ((a = after(cmd, "click:"))) {
        c.kind = kScriptClick;
        // %f also accepts "inf" and "nan", so the finite checks are needed besides the count of
        // two.
        c.valid = sscanf(a, "%f,%f", &c.x, &c.y) == 2 && isfinite(c.x) && isfinite(c.y);
    } else if ((a = after(cmd, "key:"))) {
        c.kind = kScriptKey;
        c.arg = a;
    } else if ((a = after(cmd, "text:"))) {
        c.kind = kScriptText;
        c.arg = a;
    } else if ((a = after(cmd, "wait:"))) {
        c.kind = kScriptWait;
        c.a = read_int(a);
    } else if ((a = after(cmd, "shot:"))) {
        c.kind = kScriptShot;
        c.arg = a;
    } else if (strcmp(cmd, "quit") == 0) {
        c.kind = kScriptQuit;
    } else {
        // The kind is still kScriptUnknown and arg still holds the whole command.
        c.valid = 0;
    }
    return c;
}
