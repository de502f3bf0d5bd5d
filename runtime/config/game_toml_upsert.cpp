// The one in-place edit of game.toml: one boolean key of [controller] set in
// the text, every other line kept. The edited text replaces the file
// atomically; an unreadable file is never replaced.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/user_settings.h"
#include "platform/psx_files.h"

namespace KelvaniteV4 {

namespace {

size_t skip_blanks(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        i++;
    return i;
}

bool is_header(const std::string& line)
{
    const size_t i = skip_blanks(line);
    return i < line.size() && line[i] == '[';
}

bool is_controller_header(const std::string& line)
{
    if (!is_header(line))
        return false;
    const size_t open = line.find('[');
    const size_t close = line.find(']', open);
    return close != std::string::npos && line.compare(open + 1, close - open - 1, "controller") == 0;
}

bool sets_key(const std::string& line, const std::string& key)
{
    size_t i = skip_blanks(line);
    if (i >= line.size() || line[i] == '#')
        return false;
    if (line.compare(i, key.size(), key) != 0)
        return false;
    i += key.size();
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        i++;
    return i < line.size() && line[i] == '=';
}

bool has_content(const std::string& line) { return skip_blanks(line) < line.size(); }

} // namespace

bool upsert_game_toml_controller_bool(const std::filesystem::path& path, const char* key,
                                      bool value)
{
    if (!key || !*key)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    // Read as text: a carriage return before a line feed is dropped.
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); i++)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];

    const std::string k = key;
    const std::string new_line = k + " = " + (value ? "true" : "false");

    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }

    size_t header = lines.size();
    for (size_t i = 0; i < lines.size(); i++)
        if (is_controller_header(lines[i])) {
            header = i;
            break;
        }

    std::string out;
    if (header == lines.size()) {
        out = text;
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        out += "\n[controller]\n" + new_line + "\n";
    } else {
        size_t end = header + 1;
        while (end < lines.size() && !is_header(lines[end]))
            end++;
        bool replaced = false;
        for (size_t i = header + 1; i < end; i++)
            if (sets_key(lines[i], k)) {
                lines[i] = new_line;
                replaced = true;
                break;
            }
        if (!replaced) {
            size_t at = header + 1;
            for (size_t i = header + 1; i < end; i++)
                if (has_content(lines[i]))
                    at = i + 1;
            lines.insert(lines.begin() + ptrdiff_t(at), new_line);
        }
        for (size_t i = 0; i < lines.size(); i++) {
            if (i)
                out += '\n';
            out += lines[i];
        }
        if (!text.empty() && text.back() == '\n')
            out += '\n';
    }
    return psx::atomic_write_file(path, out);
}

} // namespace KelvaniteV4
