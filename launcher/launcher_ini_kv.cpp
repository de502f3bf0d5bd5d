// One key of one INI section, rewritten in place.
#include "launcher/launcher_ini_kv.h"

#include <stdio.h>
#include <strings.h>

#include <filesystem>
#include <vector>

#include "launcher/launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

size_t skip_blank(const std::string& s, size_t i = 0)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

bool is_header(const std::string& s)
{
    const size_t i = skip_blank(s);
    return i < s.size() && s[i] == '[';
}

// Compares the name between the brackets without regard to case but with its exact length. "
// [Video] x" names "video"; "[Video ]" does not. Without a closing bracket the name runs to the
// end of the line.
bool header_names(const std::string& s, const std::string& section)
{
    const size_t i = skip_blank(s);
    if (i >= s.size() || s[i] != '[') return false;
    size_t end = s.find(']', i + 1);
    if (end == std::string::npos) end = s.size();
    return end - i - 1 == section.size() && strncasecmp(s.c_str() + i + 1, section.c_str(), section.size()) == 0;
}

// Whether s, from position i, is the key, optional blanks and "=".
bool key_at(const std::string& s, size_t i, const std::string& key)
{
    if (key.empty() || s.size() - i < key.size() || strncasecmp(s.c_str() + i, key.c_str(), key.size()) != 0)
        return false;
    // Only blanks may stand between key and "=", so looking for "width" does not hit "width2 = 1".
    i = skip_blank(s, i + key.size());
    return i < s.size() && s[i] == '=';
}

bool blank(const std::string& s) { return skip_blank(s) == s.size(); }

} // namespace

std::string launcher_ini_kv_apply(const std::string& text, const char* section, const char* key, const char* value)
{
    char buf[800];
    snprintf(buf, sizeof buf, "%s = %s", key ? key : "", value ? value : "");
    const std::string line = std::string(buf).substr(0, 767);
    snprintf(buf, sizeof buf, "[%s]", section ? section : "");
    const std::string header = std::string(buf).substr(0, 95);
    // The name is taken from the header after it was cut to 95 characters, so the search and a
    // newly written header agree. "[Video]" has 7 characters and gives 5, "Video"; a header cut
    // before its bracket loses only the "[".
    const std::string sect = header.substr(1, header.size() - (header.back() == ']' ? 2 : 1));
    const std::string k = key ? key : "";

    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // A final line feed adds no empty line, but blank lines inside the text are kept:
        // "a\r\n\r\nb" becomes "a", "", "b".
        if (!last || !l.empty()) lines.push_back(l);
        start = end + 1;
    }

    if (lines.empty()) {
        lines = {header, line};
    } else {
        size_t h = 0;
        while (h < lines.size() && !header_names(lines[h], sect)) ++h;
        if (h == lines.size()) {
            // Sets a new section off with one blank line, unless the text already ends in one.
            if (!lines.back().empty()) lines.push_back("");
            lines.push_back(header);
            lines.push_back(line);
        } else {
            size_t body_end = h + 1;
            while (body_end < lines.size() && !is_header(lines[body_end])) ++body_end;
            // The line count stands for "not found". The first loop looks for an active line
            // through the whole section, so it wins even over a commented one further up.
            size_t hit = lines.size();
            for (size_t i = h + 1; i < body_end && hit == lines.size(); ++i) {
                const size_t p = skip_blank(lines[i]);
                if (p < lines[i].size() && lines[i][p] != '#' && key_at(lines[i], p, k)) hit = i;
            }
            for (size_t i = h + 1; i < body_end && hit == lines.size(); ++i) {
                const size_t p = skip_blank(lines[i]);
                if (p < lines[i].size() && lines[i][p] == '#' && key_at(lines[i], skip_blank(lines[i], p + 1), k))
                    hit = i;
            }
            if (hit != lines.size()) {
                lines[hit] = line;
            } else {
                // Blank lines before the next header stay where they are. For "[a]", "x = 1", "",
                // "[b]" the position is 2: the new line follows "x = 1" and the blank line still
                // precedes "[b]".
                size_t at = h + 1;
                for (size_t i = h + 1; i < body_end; ++i)
                    if (!blank(lines[i])) at = i + 1;
                lines.insert(lines.begin() + (long)at, line);
            }
        }
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

int launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value)
{
    if (!path || !*path) return 0;
    // what stands at the path but cannot be read (a folder, a file without
    // read permission) is left alone, never replaced by the one key
    std::error_code ec;
    std::string text;
    // A missing file leaves the text empty, and the result is then a new file with just the header
    // and the key.
    if (std::filesystem::exists(path, ec) && !launcher::read_file(path, text)) return 0;
    return psx::atomic_write_file(path, launcher_ini_kv_apply(text, section, key, value)) ? 1 : 0;
}
