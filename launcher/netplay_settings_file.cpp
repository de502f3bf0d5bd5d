// The network settings file of the netplay pages.
#include "launcher/netplay_settings_file.h"

#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "launcher/launcher_read_file.h"
#include "launcher/launcher_values.h"
#include "platform/psx_files.h"

using launcher_values::copy_cut;

const char* const kNpNetworkSettingsPath = "saves/netplay/network settings";

namespace {

// An empty value leaves both field and flag as they were, so a later "preferred_ip=" does not
// erase an earlier address. Among non-empty duplicates the last one wins.
void take(char* field, size_t size, bool& has, const std::string& value)
{
    if (value.empty()) return;
    copy_cut(field, size, value.c_str());
    has = true;
}

} // namespace

void np_parse_network_settings(const char* text, size_t size, NpNetworkSettings* out)
{
    *out = {};
    size_t pos = 0;
    while (text && pos < size) {
        // a line as a 320-byte read gives it: up to 319 bytes, through its line feed
        size_t end = pos;
        while (end < size && end - pos < 319 && text[end] != '\n') ++end;
        // The line feed is taken only while it fits in the 319 bytes. After exactly 319 characters
        // it stays behind and is read next as an empty line, which has no '=' and is skipped. Each
        // pass consumes at least one byte, so the loop ends.
        if (end < size && text[end] == '\n' && end - pos < 319) ++end;
        std::string line(text + pos, end - pos);
        pos = end;
        line = line.substr(0, line.find('\n'));
        line = line.substr(0, line.find('\r'));
        line = line.substr(0, line.find('\0'));
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The split is at the first '=', so a value may hold more of them. Nothing is trimmed:
        // "lobby_url =x" yields a key with a trailing blank, which matches none of the three.
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "lobby_url")
            take(out->lobby_url, sizeof out->lobby_url, out->has_url, value);
        else if (key == "preferred_ip")
            take(out->preferred_ip, sizeof out->preferred_ip, out->has_ip, value);
        else if (key == "preferred_port")
            take(out->preferred_port, sizeof out->preferred_port, out->has_port, value);
    }
}

bool np_load_network_settings(LauncherModel* m)
{
    std::string text;
    if (!launcher::read_file(kNpNetworkSettingsPath, text)) return false;
    NpNetworkSettings s;
    np_parse_network_settings(text.data(), text.size(), &s);
    // Only keys found with a value overwrite the model; the others keep what it held before.
    if (s.has_url) copy_cut(m->lobby_server, sizeof m->lobby_server, s.lobby_url);
    if (s.has_ip) {
        copy_cut(m->host_ip, sizeof m->host_ip, s.preferred_ip);
        copy_cut(m->preferred_ip, sizeof m->preferred_ip, s.preferred_ip);
    }
    if (s.has_port) copy_cut(m->host_port, sizeof m->host_port, s.preferred_port);
    return true;
}

// a value never carries a line break into the next key
static std::string one_line(const char* v)
{
    std::string s = v;
    return s.substr(0, s.find_first_of("\r\n"));
}

bool np_save_network_settings(const LauncherModel* m)
{
    // With an error code the call reports failure without throwing; the result returned to the
    // caller is that of the write below.
    std::error_code ec;
    std::filesystem::create_directories("saves/netplay", ec);
    const std::string text = "lobby_url=" + one_line(m->lobby_server) + "\npreferred_ip=" +
                             one_line(m->preferred_ip[0] ? m->preferred_ip : m->host_ip) + "\npreferred_port=" +
                             one_line(m->host_port) + "\n";
    std::string error;
    return psx::atomic_write_file(kNpNetworkSettingsPath, text, &error);
}
