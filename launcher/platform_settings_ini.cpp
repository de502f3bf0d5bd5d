// The platform settings INI: one table of keys, each naming its field, the
// flag that offers it, its value type and range. Reading is line by line so
// one bad line never stops the rest; writing touches only changed keys.
#include "platform_settings_ini.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "launcher_ini_kv.h"
#include "launcher_read_file.h"

namespace {

enum Type { kInteger, kBoolean, kText, kOutputMethod, kVSync, kAspect };

// One INI key tied to one field of the settings block. Parsing and saving both walk these rows, so
// a new key needs only a row here unless its type is new. The range is not used for texts.
struct Row {
    const char* section;
    const char* key;
    size_t offset;  // into the settings block
    size_t size;    // 4 for numbers, the buffer for texts
    int32_t DeduzoLauncherCGameInfo::*offered;  // null: always offered
    Type type;
    int32_t min, max;
};

// The size is fixed at 4 because number() reads and writes these fields as int32_t; a field named
// here must be of that type.
#define NUM(f) offsetof(DeduzoLauncherCSettings, f), 4
#define TXT(f) offsetof(DeduzoLauncherCSettings, f), sizeof(DeduzoLauncherCSettings::f)

// The stored value, not the file's word, is what the range limits: VSync runs 1 to 3, so a stored
// 0 is not saved. Parsing stops at the first row that matches section and key and is offered.
const Row kSettings[] = {
    {"Graphics", "WindowScale", NUM(window_scale), nullptr, kInteger, 1, 8},
    {"Graphics", "Fullscreen", NUM(fullscreen), nullptr, kInteger, 0, 2},
    {"Graphics", "IgnoreAspectRatio", NUM(ignore_aspect_ratio), nullptr, kBoolean, 0, 1},
    {"Graphics", "LinearFiltering", NUM(linear_filtering), nullptr, kBoolean, 0, 1},
    {"Graphics", "OutputMethod", NUM(output_method), nullptr, kOutputMethod, 0, 2},
    {"Graphics", "Shader", TXT(shader_path), &DeduzoLauncherCGameInfo::shader_offered, kText, 0, 0},
    {"Graphics", "DisplayAspect", NUM(aspect), &DeduzoLauncherCGameInfo::display_aspect_offered, kAspect, 0, 2},
    {"Graphics", "FrameBlend", NUM(frame_blend), &DeduzoLauncherCGameInfo::frame_blend_offered, kBoolean, 0, 1},
    {"Graphics", "VSync", NUM(vsync), &DeduzoLauncherCGameInfo::vsync_offered, kVSync, 1, 3},
    {"Graphics", "Renderer", TXT(renderer_id), &DeduzoLauncherCGameInfo::renderer_offered, kText, 0, 0},
    {"Sound", "EnableAudio", NUM(audio_enabled), nullptr, kBoolean, 0, 1},
    {"Sound", "AudioFreq", NUM(audio_rate), nullptr, kInteger, 8000, 96000},
    {"Sound", "Volume", NUM(volume), nullptr, kInteger, 0, 100},
    {"Sound", "Msu1Enabled", NUM(msu1_enabled), &DeduzoLauncherCGameInfo::msu1_offered, kBoolean, 0, 1},
    {"Sound", "Msu1Dir", TXT(msu1_dir), &DeduzoLauncherCGameInfo::msu1_offered, kText, 0, 0},
    {"General", "SkipLauncher", NUM(skip_launcher), nullptr, kBoolean, 0, 1},
    {"General", "RunAhead", NUM(run_ahead), &DeduzoLauncherCGameInfo::run_ahead_offered, kInteger, 0, 4},
    {"Rewind", "Enabled", NUM(rewind_enabled), &DeduzoLauncherCGameInfo::rewind_offered, kBoolean, 0, 1},
    {"Rewind", "Depth", NUM(rewind_depth), &DeduzoLauncherCGameInfo::rewind_offered, kInteger, 1, 600},
    {"Rewind", "Interval", NUM(rewind_interval), &DeduzoLauncherCGameInfo::rewind_offered, kInteger, 1, 60},
    {"Controller", "SourceP1", NUM(input_source[0]), nullptr, kInteger, 0, 2},
    {"Controller", "SourceP2", NUM(input_source[1]), nullptr, kInteger, 0, 2},
    {"GamepadMap", "Deadzone", NUM(deadzone[0]), nullptr, kInteger, 0, 100},
    {"GamepadMap", "DeadzoneP2", NUM(deadzone[1]), nullptr, kInteger, 0, 100},
    {"Controller", "GuidP1", TXT(pad_guid[0]), nullptr, kText, 0, 0},
    {"Controller", "GuidP2", TXT(pad_guid[1]), nullptr, kText, 0, 0},
};
#undef NUM
#undef TXT

// Indexed by the stored value, so the order must agree with the numbers and with the 0..2 range of
// the matching rows.
const char* const kOutputNames[] = {"SDL", "SDL-Software", "OpenGL"};
const char* const kAspectNames[] = {"4:3", "8:7", "1:1"};

// Byte-wise comparison through tolower, for titles, sections and keys.
bool equal(const char* a, const char* b)
{
    for (;; a++, b++) {
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
        // Both bytes are known to be equal here, so the end of one string is the end of the other.
        if (!*a) return true;
    }
}

// The row names a member of the host's info, read through the pointer to member; nonzero means
// offered. Keys not offered are neither read nor written.
bool offered(const Row& row, const DeduzoLauncherCGameInfo* host) { return !row.offered || host->*row.offered != 0; }

int32_t* number(DeduzoLauncherCSettings* s, const Row& row)
{
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + row.offset);
}
const int32_t* number(const DeduzoLauncherCSettings* s, const Row& row)
{
    return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(s) + row.offset);
}
char* text_field(DeduzoLauncherCSettings* s, const Row& row) { return reinterpret_cast<char*>(s) + row.offset; }
const char* text_field(const DeduzoLauncherCSettings* s, const Row& row)
{
    return reinterpret_cast<const char*>(s) + row.offset;
}

std::string trim(const std::string& s)
{
    // The casts matter: isspace is undefined for negative values, which plain char can give for
    // bytes above 127.
    size_t a = 0, b = s.size();
    while (a < b && isspace((unsigned char)s[a])) a++;
    while (b > a && isspace((unsigned char)s[b - 1])) b--;
    return s.substr(a, b - a);
}

bool parse_integer(const std::string& v, const Row& row, int32_t& out)
{
    // strtol reports overflow only through errno, so it must be cleared first. Trailing characters
    // refuse the whole value ("12x" fails), and the range is checked while still a long, before
    // narrowing to 32 bits.
    errno = 0;
    char* end = nullptr;
    const long n = strtol(v.c_str(), &end, 10);
    if (end == v.c_str() || *end || errno) return false;
    if (n < row.min || n > row.max) return false;
    out = int32_t(n);
    return true;
}

// A value of one of the named or numeric types; false leaves the field.
bool parse_value(const std::string& raw, const Row& row, int32_t& out)
{
    // Cuts a trailing remark, so "3 ; large" becomes "3". Text values do not pass through here, so
    // a path may contain '#' or ';'.
    std::string v = raw.substr(0, raw.find_first_of("#;"));
    v = trim(v);
    if (v.empty()) return false;
    const char* s = v.c_str();
    switch (row.type) {
    case kInteger:
        return parse_integer(v, row, out);
    case kBoolean:
        if (equal(s, "true")) return out = 1, true;
        if (equal(s, "false")) return out = 0, true;
        // Other spellings go through the row's 0..1 range, so "1" and "0" work and "2" is refused.
        return parse_integer(v, row, out);
    case kOutputMethod:
        for (int i = 0; i < 3; i++)
            if (equal(s, kOutputNames[i])) return out = i, true;
        return false;
    // The file's words and the stored numbers differ: "1" is stored as 1, "0" as 2 and "adaptive"
    // as 3. Saving applies the reverse mapping, so the two must change together.
    case kVSync:
        if (equal(s, "1") || equal(s, "true")) return out = 1, true;
        if (equal(s, "0") || equal(s, "false")) return out = 2, true;
        if (equal(s, "adaptive")) return out = 3, true;
        return false;
    // Each row lists the spellings of one stored value; the first is the one saving writes,
    // through kAspectNames.
    case kAspect: {
        static const char* const kNames[3][3] = {
            {"4:3", "CRT", "0"}, {"8:7", "SquarePixels", "1"}, {"1:1", "SquareFrame", "2"}};
        for (int i = 0; i < 3; i++)
            for (const char* name : kNames[i])
                if (equal(s, name)) return out = i, true;
        return false;
    }
    case kText:
        break;
    }
    return false;
}

void assign(DeduzoLauncherCSettings* settings, const Row& row, const std::string& value)
{
    if (row.type == kText) {
        // A text that does not fit with its terminator is dropped, not cut, since a shortened path
        // or id would name something else. A 64-byte field would take at most 63 characters.
        if (value.size() >= row.size) return;
        memcpy(text_field(settings, row), value.c_str(), value.size() + 1);
        return;
    }
    // A refused value leaves the field with what it held before.
    int32_t n = 0;
    if (parse_value(value, row, n)) *number(settings, row) = n;
}

const char* path_of(const DeduzoLauncherCGameInfo* host)
{
    return host->config_path && *host->config_path ? host->config_path : "config.ini";
}

// Tells whether strcmp may read the field without running past its end.
bool terminated(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }

}  // namespace

extern "C" {

// Load and save do nothing for a host with another title, so its file is neither read nor written
// here. The comparison ignores case. The parser itself does not ask.
int launcher_settings_supported(const DeduzoLauncherCGameInfo* host)
{
    return host && host->system_title && *host->system_title && equal(host->system_title, "SUPER NINTENDO");
}

void launcher_settings_parse(DeduzoLauncherCSettings* settings, const DeduzoLauncherCGameInfo* host, const char* text,
                             size_t size)
{
    if (!settings || !host || !text) return;
    const std::string file(text, size);
    std::string section;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        if (end == std::string::npos) end = file.size();
        const size_t length = end - start;
        const std::string raw = file.substr(start, length);
        start = end + 1;
        // the reader's buffer holds 2047 characters: a longer line is dropped whole
        if (length > 2046) continue;
        // a line's text ends at a NUL byte: no field could hold what follows
        const std::string line = trim(raw.substr(0, raw.find('\0')));
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // Cleared before looking for ']': after a broken header such as "[Sound" the keys that
            // follow are skipped until the next good header, instead of landing in the previous
            // section.
            section.clear();
            const size_t close = line.find(']');
            if (close != std::string::npos) {
                section = trim(line.substr(1, close - 1));
                if (section.size() > 63) section.resize(63);
            }
            continue;
        }
        const size_t eq = line.find('=');
        // Keys before the first header belong to no section and are ignored.
        if (eq == std::string::npos || section.empty()) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        // A key repeated in the file is assigned each time, so the last acceptable value stands.
        for (const Row& row : kSettings) {
            if (!equal(row.section, section.c_str()) || !equal(row.key, key.c_str()) || !offered(row, host)) continue;
            assign(settings, row, value);
            break;
        }
    }
}

void launcher_settings_load(DeduzoLauncherCSettings* settings, const DeduzoLauncherCGameInfo* host)
{
    // Fields whose keys are absent or refused are not touched, so the caller must fill in its
    // defaults before loading.
    if (!settings || !launcher_settings_supported(host)) return;
    std::string file;
    if (!launcher::read_file(path_of(host), file)) return;
    launcher_settings_parse(settings, host, file.data(), file.size());
}

void launcher_settings_save(const DeduzoLauncherCSettings* current, const DeduzoLauncherCSettings* run_start,
                            const DeduzoLauncherCGameInfo* host)
{
    if (!current || !run_start || !launcher_settings_supported(host)) return;
    const char* path = path_of(host);
    // Comparing with the values at the start of the run leaves unchanged keys alone, so a line the
    // parser refused stays in the file until the player changes that setting.
    for (const Row& row : kSettings) {
        if (!offered(row, host)) continue;
        if (row.type == kText) {
            const char* now = text_field(current, row);
            const char* was = text_field(run_start, row);
            if (!terminated(now, row.size) || !terminated(was, row.size)) continue;
            // A line break inside the value would end its line early and turn the rest into a line
            // of its own, so such a text is not written.
            if (strcmp(now, was) == 0 || strpbrk(now, "\r\n")) continue;
            launcher_ini_kv_write(path, row.section, row.key, now);
            continue;
        }
        const int32_t now = *number(current, row);
        // The range check also guards the name lookups below, which use the value as an index.
        if (now == *number(run_start, row) || now < row.min || now > row.max) continue;
        // Enough for the longest value: "SDL-Software" needs 13 bytes with its terminator, and the
        // largest number in the table, 96000, needs 6.
        char value[16];
        if (row.type == kOutputMethod)
            snprintf(value, sizeof value, "%s", kOutputNames[now]);
        else if (row.type == kAspect)
            snprintf(value, sizeof value, "%s", kAspectNames[now]);
        else if (row.type == kVSync)
            snprintf(value, sizeof value, "%s", now == 2 ? "0" : now == 3 ? "adaptive" : "1");
        else
            snprintf(value, sizeof value, "%d", now);
        launcher_ini_kv_write(path, row.section, row.key, value);
    }
    // A changed input source is also written as an on/off key in GamepadMap, true only for source
    // 2. Going from 2 to 1 for the first player writes SourceP1 as 1 above and EnableGamepad1 as
    // false here. These keys have no row in the table, so the parser ignores them.
    for (int p = 0; p < 2; p++) {
        if (current->input_source[p] == run_start->input_source[p]) continue;
        launcher_ini_kv_write(path, "GamepadMap", p ? "EnableGamepad2" : "EnableGamepad1",
                              current->input_source[p] == 2 ? "true" : "false");
    }
}

}  // extern "C"
