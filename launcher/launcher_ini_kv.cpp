// Line-preserving INI key writer.
#include "launcher_ini_kv.h"

#include <ctype.h>
#include <stddef.h>

#include <string>
#include <vector>

#include "launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

size_t skip_blanks(const std::string& s, size_t i = 0)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    return i;
}

bool same_ci(const std::string& s, size_t at, const std::string& word)
{
    if (s.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); i++)
        if (tolower((unsigned char)s[at + i]) != tolower((unsigned char)word[i])) return false;
    return true;
}

// Does `line` from `at` hold the key, optional blanks and "="?
bool key_at(const std::string& line, size_t at, const std::string& key)
{
    if (!same_ci(line, at, key)) return false;
    const size_t eq = skip_blanks(line, at + key.size());
    return eq < line.size() && line[eq] == '=';
}

bool is_header(const std::string& line)
{
    const size_t i = skip_blanks(line);
    return i < line.size() && line[i] == '[';
}

bool header_names(const std::string& line, const std::string& section)
{
    const size_t open = skip_blanks(line);
    const size_t close = line.find(']', open + 1);
    const std::string name = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    return name.size() == section.size() && same_ci(name, 0, section);
}

bool blank(const std::string& line) { return skip_blanks(line) == line.size(); }

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!last || !line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" void launcher_ini_kv_write(const char* path, const char* section, const char* key, const char* value)
{
    if (!path || !*path || !section || !key) return;
    std::string entry = std::string(key) + " = " + (value ? value : "");
    if (entry.size() > 767) entry.resize(767);
    std::string header = "[" + std::string(section) + "]";
    if (header.size() > 95) header.resize(95);

    std::string text;
    launcher::read_file(path, text);
    std::vector<std::string> lines = split_lines(text);
    size_t head = 0;
    while (head < lines.size() && !(is_header(lines[head]) && header_names(lines[head], section))) head++;
    if (lines.empty()) {
        lines = {header, entry};
    } else if (head == lines.size()) {
        if (!lines.back().empty()) lines.push_back("");
        lines.push_back(header);
        lines.push_back(entry);
    } else {
        size_t end = head + 1;
        while (end < lines.size() && !is_header(lines[end])) end++;
        const std::string k(key);
        size_t hit = end;
        for (size_t i = head + 1; i < end && hit == end; i++) {
            const size_t at = skip_blanks(lines[i]);
            if (at < lines[i].size() && lines[i][at] != '#' && key_at(lines[i], at, k)) hit = i;
        }
        for (size_t i = head + 1; i < end && hit == end; i++) {
            const size_t at = skip_blanks(lines[i]);
            if (at < lines[i].size() && lines[i][at] == '#' && key_at(lines[i], skip_blanks(lines[i], at + 1), k))
                hit = i;
        }
        if (hit != end) {
            lines[hit] = entry;
        } else {
            size_t after = head;
            for (size_t i = head + 1; i < end; i++)
                if (!blank(lines[i])) after = i;
            lines.insert(lines.begin() + std::ptrdiff_t(after + 1), entry);
        }
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    psx::atomic_write_file(path, out);
}
