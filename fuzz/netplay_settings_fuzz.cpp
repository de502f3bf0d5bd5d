// The netplay pages' network settings file as outside input. Whatever the
// bytes: every value ends inside its field, holds no line break, and is
// non-empty exactly when its key was taken; writing what was read and
// reading it back gives the same values.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "launcher/netplay_settings_file.h"

namespace {

void check(const char* field, size_t size, bool has)
{
    const size_t n = strnlen(field, size);
    if (n == size) abort();
    if (has != (n > 0)) abort();
    if (strpbrk(field, "\r\n")) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NpNetworkSettings s;
    np_parse_network_settings(reinterpret_cast<const char*>(data), size, &s);
    check(s.lobby_url, sizeof s.lobby_url, s.has_url);
    check(s.preferred_ip, sizeof s.preferred_ip, s.has_ip);
    check(s.preferred_port, sizeof s.preferred_port, s.has_port);
    std::string text;
    if (s.has_url) text += std::string("lobby_url=") + s.lobby_url + "\n";
    if (s.has_ip) text += std::string("preferred_ip=") + s.preferred_ip + "\n";
    if (s.has_port) text += std::string("preferred_port=") + s.preferred_port + "\n";
    NpNetworkSettings again;
    np_parse_network_settings(text.data(), text.size(), &again);
    if (strcmp(s.lobby_url, again.lobby_url) || strcmp(s.preferred_ip, again.preferred_ip) ||
        strcmp(s.preferred_port, again.preferred_port))
        abort();
    return 0;
}
