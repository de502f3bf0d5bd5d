// Key names and the small text helpers of the binding stores.
#include "launcher_key_names.h"

#include <ctype.h>
#include <stdio.h>

#include "platform/psx_sdl_input.h"

namespace launcher {

// Converts between the key names of binding files and integer codes, and holds the helpers that
// cut, join and normalise the text of those files. The mouse-aware pair settles codes 513 to 517
// itself and passes the rest to the plain key functions. A name nobody knows ends as 0, and a code
// without a name as "None".
int32_t key_from_name(const std::string& name)
{
    if (name.empty()) return 0;
    const int32_t code = psx_sdl_scancode_from_name(name.c_str());
    if (code > 0) return code;
    static const struct {
        const char* alias;
        int32_t code;
    } kAliases[] = {{"enter", 40},  {"return", 40},    {"tab", 43},    {"space", 44},  {"lshift", 225},
                    {"rshift", 229}, {"lctrl", 224},    {"rctrl", 228}, {"backslash", 49}, {"escape", 41},
                    {"esc", 41},    {"backspace", 42}};
    // The cut to 31 characters cannot create a false match, because each alias is far shorter.
    const std::string l = lower(name.substr(0, 31));
    for (const auto& a : kAliases)
        if (l == a.alias) return a.code;
    return 0;
}

int32_t key_or_mouse_from_name(const std::string& name)
{
    const std::string l = lower(name);
    // "Mouse3" is lowered to "mouse3" and gives 512 + 3 = 515. The length test comes first so that
    // l[5] exists.
    if (l.size() == 6 && l.compare(0, 5, "mouse") == 0 && l[5] >= '1' && l[5] <= '5') return 512 + (l[5] - '0');
    return key_from_name(name);
}

std::string key_name(int32_t code)
{
    const char* n = psx_sdl_scancode_name(code);
    return n && *n ? n : "None";
}

std::string key_or_mouse_name(int32_t code)
{
    if (code >= 513 && code <= 517) return "Mouse" + std::to_string(code - 512);
    return key_name(code);
}

std::string trim(const std::string& s)
{
    // The casts matter: isspace is undefined for a negative char. Text of blanks alone ends with a
    // equal to b and gives an empty string.
    size_t a = 0, b = s.size();
    while (a < b && isspace((unsigned char)s[a])) a++;
    while (b > a && isspace((unsigned char)s[b - 1])) b--;
    return s.substr(a, b - a);
}

std::string lower(std::string s)
{
    for (char& c : s) c = char(tolower((unsigned char)c));
    return s;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A final LF adds no empty line, so "a\n\nb\n" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // the line's text ends at a NUL byte, as in a C string
        const size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string join_lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::string text_mode(const std::string& text)
{
#ifdef _WIN32
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
#else
    return text;
#endif
}

}  // namespace launcher
