// Remembered set-up choices as one-line files.
#include "launcher/media_sidecars.h"

#include <stdio.h>
#include <string.h>

#include "codegen/codegen_sidecar.h"

namespace {

// Finds and stores remembered paths through the line-file helpers. A remembered path counts only
// if the file it names opens at that moment, so a value left behind by a moved disc image is
// passed over. Nothing is cached in memory: a lookup reads its candidate files again, and the name
// helpers work purely on text.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool value_of_file(const std::string& file, std::string* out)
{
    std::string line;
    if (!codegen_read_line_file(file, &line) || line.size() > 1023) return false;
    // The caller's string is set only after the path opens, so a failed try leaves it as it was.
    if (!lm_path_opens(line.c_str())) return false;
    *out = line;
    return true;
}

} // namespace

bool media_sidecar_value(const char* text, size_t size, std::string* out)
{
    if (!codegen_sidecar_first_line(text, size, out)) return false;
    if (out->size() <= 1023) return true;
    out->clear();
    return false;
}

std::string media_sidecar_disc_text(const std::vector<std::string>& slot_paths, const std::string& media_path)
{
    std::string text;
    bool any = false;
    for (size_t i = 0; i < slot_paths.size(); ++i) {
        // The separator precedes every slot but the first, so a slot keeps its line number:
        // "a.cue", "", "b.cue" gives three lines with the middle one empty.
        if (i) text += '\n';
        text += slot_paths[i];
        any = any || lm_path_opens(slot_paths[i].c_str());
        if (text.size() > kDiscSetTextMax) return media_path;
    }
    return any ? text : media_path;
}

std::string media_sidecar_folder_of(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

void media_sidecar_write_in(const std::string& dir, const char* name, const std::string& value)
{
    if (!name || !*name) return;
    const std::string file = dir.empty() ? std::string(name) : dir + "/" + name;
    if (file.size() > 1099) return;
    codegen_write_line_file(file, value);
}

bool media_sidecar_try_cached(const char* name, const std::string& exe_dir, std::string* out)
{
    if (!name || !*name) return false;
    const bool has_folder = strpbrk(name, "/\\") != nullptr || (name[0] && name[1] == ':');
    // A file that exists but names a path that no longer opens falls through to exe_dir as well.
    if (value_of_file(name, out)) return true;
    if (has_folder || exe_dir.empty()) return false;
    return value_of_file(exe_dir + "/" + name, out);
}

bool lm_path_opens(const char* path)
{
    if (!path || !*path) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

const char* lm_file_name_part(const char* path)
{
    const char* cut = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') cut = p + 1;
    return cut;
}

int lm_same_cache_name(const char* a, const char* b)
{
    if (!a || !b || !*a || !*b) return 0;
    const char* x = lm_file_name_part(a);
    const char* y = lm_file_name_part(b);
    for (; *x && *y; ++x, ++y)
        if (lower(*x) != lower(*y)) return 0;
    // Names match only if both end here: GAME.cue equals game.CUE, but game.cue differs from
    // game.cue2.
    return *x == *y ? 1 : 0;
}
