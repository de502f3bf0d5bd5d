// Persistent game options: armed fields, the value file read at start-up and
// written from guest RAM at exit, the store hook and the inspection JSON.
#include "config/game_options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "platform/psx_files.h"

namespace {

// The arrays below run in parallel: index i is the same field in each, and only the first g_count
// entries count.
int g_count;
uint32_t g_addr[GAME_OPTIONS_MAX_FIELDS];
uint32_t g_size[GAME_OPTIONS_MAX_FIELDS];
char g_name[GAME_OPTIONS_MAX_FIELDS][GAME_OPTIONS_MAX_NAME + 1];
int32_t g_vmin[GAME_OPTIONS_MAX_FIELDS];
int32_t g_vmax[GAME_OPTIONS_MAX_FIELDS];
int32_t g_loaded[GAME_OPTIONS_MAX_FIELDS];
int g_loaded_valid[GAME_OPTIONS_MAX_FIELDS];
char g_path[GAME_OPTIONS_MAX_PATH + 1];
// Set once a file has supplied at least one accepted value. The store hook does nothing while it
// is 0, and saving uses it to decide whether all-zero values are worth writing.
int g_have_file;
// Results of the last file read, kept only for game_options_debug_json.
int g_dbg_fopen, g_dbg_matched, g_dbg_rejected, g_dbg_ver_bad;

game_options_read_byte_fn g_read_byte;

constexpr int kFormatVersion = 1;

// 0 while no guest RAM is attached.
uint32_t current_value(int i)
{
    uint32_t v = 0;
    // Assembles the bytes little-endian: 0x34 at the address and 0x12 after it give 0x1234. The
    // reader is tested in the loop condition, so a null one leaves v at 0.
    for (uint32_t b = 0; b < g_size[i] && g_read_byte; b++)
        v |= uint32_t(g_read_byte(g_addr[i] + b)) << (8 * b);
    return v;
}

// strtol in base 0 with a 32-bit result (saturating, as a 32-bit long does).
int32_t parse_value(const char* text)
{
    errno = 0;
    // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8. Text with no number
    // gives 0, and the line's trailing newline just ends the number.
    const long v = std::strtol(text, nullptr, 0);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

// Needs g_path, g_count, the names and the limits in place, because each line is matched against
// the armed fields.
void read_value_file()
{
    FILE* f = std::fopen(g_path, "r");
    if (!f)
        return;
    g_dbg_fopen = 1;
    int matched = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        const size_t len = std::strlen(line);
        // A final line without a newline also lacks '\n', but there the stream is at its end, so
        // feof keeps it from being taken for a cut line.
        if (len > 0 && line[len - 1] != '\n' && !std::feof(f)) {
            // Over-long line: drop its rest instead of reading it as a new line.
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        if (line[0] == '\n' || line[0] == '\r' || line[0] == '#')
            continue;
        char* eq = std::strchr(line, '=');
        if (!eq)
            continue;
        *eq = '\0';
        const int32_t value = parse_value(eq + 1);
        if (std::strcmp(line, "format_version") == 0) {
            // A newer format ends the read with g_have_file still 0, so the store hook ignores
            // even the values taken from earlier lines.
            if (value > kFormatVersion) {
                g_dbg_ver_bad = 1;
                std::fclose(f);
                return;
            }
            continue;
        }
        for (int i = 0; i < g_count; i++) {
            if (std::strcmp(g_name[i], line) != 0)
                continue;
            // An out-of-range value is dropped, not clamped, and the field keeps whatever an
            // earlier line gave it.
            if (value < g_vmin[i] || value > g_vmax[i]) {
                g_dbg_rejected++;
            } else {
                // If a name is repeated, the last accepted line wins, and each accepted line adds
                // to the matched count.
                g_loaded[i] = value;
                g_loaded_valid[i] = 1;
                matched++;
            }
            break;
        }
    }
    std::fclose(f);
    g_dbg_matched = matched;
    g_have_file = matched > 0 ? 1 : 0;
}

// JSON string body: quotes, backslashes and control characters escaped.
std::string json_escape(const char* s)
{
    std::string out;
    for (; *s; s++) {
        // The unsigned cast keeps bytes from 0x80 up out of the control-character branch where
        // char is signed, so UTF-8 text passes through unchanged.
        const unsigned char c = (unsigned char)*s;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

extern "C" {

void game_options_configure(const char* path, const uint32_t* addrs, const uint8_t* sizes,
                            const char* const* names, const int32_t* mins, const int32_t* maxs,
                            int count)
{
    // Cleared first, so a refused call leaves no field armed, not even those of an earlier call.
    g_count = 0;
    if (!path || count < 1)
        return;
    // A cut path would name another file; refuse it instead.
    if (std::strlen(path) > GAME_OPTIONS_MAX_PATH)
        return;
    const int n = count < GAME_OPTIONS_MAX_FIELDS ? count : GAME_OPTIONS_MAX_FIELDS;
    std::strcpy(g_path, path);
    for (int i = 0; i < n; i++) {
        g_addr[i] = addrs[i];
        // Any size other than 2 is treated as one byte.
        g_size[i] = sizes[i] == 2 ? 2 : 1;
        const char* name = names[i] ? names[i] : "f";
        // A long name is cut to fit. The file is written with the same cut name, so saved values
        // still match on the next start.
        std::snprintf(g_name[i], sizeof g_name[i], "%s", name);
        g_vmin[i] = mins ? mins[i] : INT32_MIN;
        g_vmax[i] = maxs ? maxs[i] : INT32_MAX;
        g_loaded_valid[i] = 0;
    }
    g_have_file = 0;
    g_dbg_fopen = g_dbg_matched = g_dbg_rejected = g_dbg_ver_bad = 0;
    // Must be set before the file is read, since the name search runs up to g_count.
    g_count = n;
    read_value_file();
}

// Returns the value to store: the loaded one for an armed address, otherwise the caller's. Nothing
// is used up, so every later store to that field is replaced as well.
uint32_t psx_game_option_store(uint32_t addr, uint32_t value)
{
    if (!g_have_file)
        return value;
    for (int i = 0; i < g_count; i++)
        if ((g_addr[i] & 0x1FFFFFFFu) == (addr & 0x1FFFFFFFu))
            return g_loaded_valid[i] ? uint32_t(g_loaded[i]) : value;
    return value;
}

void game_options_set_ram_reader(game_options_read_byte_fn read_byte) { g_read_byte = read_byte; }

void game_options_save_now(void)
{
    // Without guest RAM there is nothing to save; the file keeps its values.
    if (g_count < 1 || !g_read_byte)
        return;
    uint32_t values[GAME_OPTIONS_MAX_FIELDS];
    bool any = false;
    for (int i = 0; i < g_count; i++) {
        values[i] = current_value(i);
        any = any || values[i] != 0;
    }
    if (!any && !g_have_file)
        return; // a run that never set a field leaves no file behind
    std::string text = "# Persistent game options (issue #5). Written by the runtime on exit.\n";
    // The version goes ahead of the fields so that a reader can refuse the file before it takes
    // any value.
    text += "format_version=" + std::to_string(kFormatVersion) + "\n";
    for (int i = 0; i < g_count; i++)
        text += std::string(g_name[i]) + "=" + std::to_string(values[i]) + "\n";
    psx::atomic_write_file(g_path, text);
}

int game_options_debug_json(char* buffer, int size)
{
    std::string path = g_path;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const size_t cap = size > 0 ? size_t(size) : 0;
    size_t len = 0;
    const auto append = [&](const std::string& piece) {
        // Room is at least 1 here, so room - 1 cannot wrap and the terminator fits. With a size of
        // 0 or less the buffer is never touched.
        if (len < cap) {
            const size_t room = cap - len;
            const size_t n = piece.size() < room - 1 ? piece.size() : room - 1;
            std::memcpy(buffer + len, piece.data(), n);
            buffer[len + n] = '\0';
        }
        // Counts the full piece even when it was cut, so a return value of size or more tells the
        // caller that the JSON is incomplete.
        len += piece.size();
    };
    append(fmt::format("{{\"count\":{},\"have_file\":{},\"fopen\":{},\"matched\":{},"
                       "\"rejected\":{},\"version_rejected\":{},\"format_version\":{},"
                       "\"path\":\"{}\",\"fields\":[",
                       g_count, g_have_file, g_dbg_fopen, g_dbg_matched, g_dbg_rejected,
                       g_dbg_ver_bad, kFormatVersion, json_escape(path.c_str())));
    // Stops once the buffer is full, so the returned length is then not the size a full dump
    // needs.
    for (int i = 0; i < g_count && len < cap; i++)
        append(fmt::format("{}{{\"name\":\"{}\",\"addr\":\"0x{:08X}\",\"size\":{},\"min\":{},"
                           "\"max\":{},\"loaded\":{},\"valid\":{},\"cur\":{}}}",
                           i ? "," : "", json_escape(g_name[i]), g_addr[i], g_size[i], g_vmin[i],
                           g_vmax[i], uint32_t(g_loaded[i]), g_loaded_valid[i], current_value(i)));
    append("]}");
    return int(len);
}

} // extern "C"
