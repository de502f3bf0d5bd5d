// An INI file the launcher rewrites one key of, as outside input. The first
// byte picks the section, key and value; the rest is the file. Whatever the
// text: the result has LF line ends only and ends with one, the new line
// stands in it, a second rewrite with the same key changes nothing, and no
// line of the input outside the touched one is lost.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "launcher/launcher_ini_kv.h"

namespace {

const char* const kSections[] = {"KeyMap", "keymap", "Video", ""};
const char* const kKeys[] = {"Reset", "Fullscreen", "x", "Rewind"};
const char* const kValues[] = {"Alt+Shift+Return", "None", "", nullptr};

size_t count_lines(const std::string& s)
{
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const char* section = kSections[pick & 3];
    const char* key = kKeys[(pick >> 2) & 3];
    const char* value = kValues[(pick >> 4) & 3];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string out = launcher_ini_kv_apply(text, section, key, value);
    if (out.empty() || out.back() != '\n') abort();
    if (out.find("\r\n") != std::string::npos) abort();
    const std::string line = std::string(key) + " = " + (value ? value : "");
    if (out.compare(0, line.size() + 1, line + "\n") != 0 && out.find("\n" + line + "\n") == std::string::npos)
        abort();
    if (launcher_ini_kv_apply(out, section, key, value) != out) abort();
    // at most the header, a blank separator and the new line are added
    size_t in_lines = count_lines(text) + (!text.empty() && text.back() != '\n' ? 1 : 0);
    if (count_lines(out) + 1 < in_lines || count_lines(out) > in_lines + 3) abort();
    return 0;
}
