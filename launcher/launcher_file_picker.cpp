// Pickers: the platform's dialogs with the launcher's buffer rules and the
// file-type check.
#include "launcher/launcher_file_picker.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "config/psx_switches.h"
#include "platform/psx_dialogs.h"

namespace {

// Shows the platform's open, save and folder dialogs and turns each outcome into 1, 0 or -1 with
// the path in the caller's buffer. The public calls build a request and pass it to one shared
// routine; open picks then check the chosen name against the filter and warn on a mismatch. The
// forms without `try` fold -1 into 0, so their callers cannot tell a cancel from a dialog that
// could not run.
const char kTypeWarning[] = "That file type is not allowed for this picker.\nPlease choose a file matching the filter "
                            "(for PlayStation discs, select the .cue sheet).";

void put(char* buffer, size_t size, const std::string& text) { snprintf(buffer, size, "%s", text.c_str()); }

// The fallback replaces only a null title; an empty one is passed on as it is. A null pattern
// array gives a request without a filter, and null or empty entries are skipped.
PsxPickRequest request(PsxPickKind kind, const char* title, const char* fallback, const char* const* patterns,
                       int count, const char* label)
{
    PsxPickRequest r;
    r.kind = kind;
    r.title = title ? title : fallback;
    for (int i = 0; patterns && i < count; ++i)
        if (patterns[i] && patterns[i][0]) r.patterns.push_back(patterns[i]);
    r.filter_label = label ? label : "";
    return r;
}

int pick(const PsxPickRequest& r, char* buffer, size_t size)
{
    if (!buffer || size == 0) return -1;
    // Emptied before the dialog runs, so every later return other than 1 leaves an empty string
    // and not the caller's old path.
    buffer[0] = 0;
    std::string chosen;
    const int got = psx_dialog_pick(r, &chosen);
    if (got == PSX_PICK_CANNOT_RUN) return -1;
    // A dialog that reports a choice but gives no path counts as cancelled.
    if (got != PSX_PICK_CHOSEN || chosen.empty()) return 0;
    put(buffer, size, chosen);
    return 1;
}

bool ext_equal(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    // The loop stops at the end of the shorter text, so this is true only when both ended
    // together: ".cu" against ".cue" compares 0 with 'e' and fails.
    return *a == *b;
}

int checked_open(const char* title, const char* const* patterns, int count, const char* label, char* buffer,
                 size_t size)
{
    const int got = pick(request(PSX_PICK_OPEN, title, "Select file", patterns, count, label), buffer, size);
    // Cancel and failure pass straight through, and so does any choice made without a filter.
    if (got != 1 || count < 1 || !patterns) return got;
    // The check reads the buffer, not the dialog's full answer, so a path cut short by a small
    // buffer is judged by what is left of it.
    if (buffer[0] && launcher_file_type_allowed(buffer, patterns, count)) return 1;
    psx_dialog_message(PSX_DIALOG_WARNING, title && title[0] ? title : "Select file", kTypeWarning);
    buffer[0] = 0;
    return 0;
}

} // namespace

int launcher_native_file_picker_available(void) { return psx_dialog_available(); }

int launcher_file_type_allowed(const char* path, const char* const* patterns, int count)
{
    if (!path || !patterns) return 0;
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    // Searched from the file name on, so a dot in a folder does not count: "/my.games/disc" has no
    // extension.
    const char* ext = strrchr(name, '.');
    for (int i = 0; i < count; ++i) {
        const char* p = patterns[i];
        if (!p || !p[0]) continue;
        if (strcmp(p, "*") == 0 || strcmp(p, "*.*") == 0) return 1;
        // Comparing from p + 1 keeps the dot on both sides, so "*.cue" accepts "GAME.CUE". A
        // pattern with a second dot, such as "*.tar.gz", matches nothing.
        if (p[0] == '*' && p[1] == '.' && p[2] && ext && !strchr(p + 2, '.') && ext_equal(p + 1, ext)) return 1;
    }
    return 0;
}

int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* label, char* buffer,
                           size_t size)
{
    return checked_open(title, patterns, count, label, buffer, size);
}

int launcher_pick_file(const char* title, const char* const* patterns, int count, const char* label, char* buffer,
                       size_t size)
{
    return checked_open(title, patterns, count, label, buffer, size) == 1 ? 1 : 0;
}

int launcher_try_pick_save_file(const char* title, const char* const* patterns, int count, const char* label,
                                char* buffer, size_t size)
{
    return pick(request(PSX_PICK_SAVE, title, "Save file", patterns, count, label), buffer, size);
}

int launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* label,
                            char* buffer, size_t size)
{
    return launcher_try_pick_save_file(title, patterns, count, label, buffer, size) == 1 ? 1 : 0;
}

int launcher_try_pick_folder_in(const char* title, const char* start, char* buffer, size_t size)
{
    PsxPickRequest r = request(PSX_PICK_FOLDER, title, "Select folder", nullptr, 0, nullptr);
    r.start_folder = start ? start : "";
    return pick(r, buffer, size);
}

int launcher_try_pick_folder(const char* title, char* buffer, size_t size)
{
    return launcher_try_pick_folder_in(title, nullptr, buffer, size);
}

int launcher_pick_folder(const char* title, char* buffer, size_t size)
{
    return launcher_try_pick_folder(title, buffer, size) == 1 ? 1 : 0;
}

// No patterns are given, so a file of any type is accepted here.
int launcher_pick_rom(char* buffer, size_t size) { return launcher_pick_file("Select game file", nullptr, 0, nullptr, buffer, size); }

int launcher_file_picker_selftest(void)
{
    const char* v = psx_switch_text(PSX_SW_DEDUZO_UI_PICKER_SELFTEST);
    if (!v || !v[0] || strcmp(v, "0") == 0 || strcmp(v, "false") == 0) return 0;
    const int native = launcher_native_file_picker_available();
    printf("[picker-selftest] native_available=%d\n", native);
    char path[4096] = {0};
    const int got = launcher_try_pick_file("Select game file", nullptr, 0, nullptr, path, sizeof path);
    const int result = got == 1 && path[0] ? 1 : 0;
    if (!result) path[0] = 0;
    printf("[picker-selftest] result=%d path=[%s]\n", result, path);
    // a dialog that could not be shown leaves the launcher's own browser
    printf("[picker-selftest] builtin_fallback=%s\n", got < 0 ? "yes" : "no");
    fflush(stdout);
    return 1;
}
