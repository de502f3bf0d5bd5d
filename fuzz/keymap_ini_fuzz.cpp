// config.ini's [keymap] section as outside input: any text loads into at
// most four keys per action, reading it twice gives the same map, and every
// label stays inside its buffer in the characters the menus can draw.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "host/frame/host_keymap.h"

namespace {

constexpr int kActions = 11;

// What a map answers for a fixed set of probes, as text.
std::string answers()
{
    static const int probes[][3] = {
        {0x0D, 40, 0x0300}, {0x66, 9, 0x00C0}, {0x09, 43, 0}, {0x40000057, 87, 0}, {0x40000041, 65, 0},
        {'a', 4, 0},        {'q', 20, 0x00C3}, {'=', 46, 0},  {0x40000044, 68, 0}, {0, 0, 0},
    };
    static uint8_t keys[512];
    std::string out;
    for (int a = -1; a <= kActions; ++a) {
        for (const auto& p : probes) out += char('0' + host_keymap_match_event(a, p[0], p[1], p[2]));
        for (int sc = 1; sc < 512; sc += 37) {
            keys[sc] = 1;
            out += char('0' + host_keymap_down(a, keys, 0));
            keys[sc] = 0;
        }
        char buf[40];
        memset(buf, 0x55, sizeof buf);
        const char* label = host_keymap_label(a, buf, 24);
        if (label != buf) abort();
        const size_t n = strnlen(buf, 24);
        if (n >= 24 || buf[24] != 0x55) abort();
        for (size_t i = 0; i < n; ++i)
            if (buf[i] < 0x20 || (buf[i] > 0x5A && !(buf[i] >= 'a' && buf[i] <= 'z'))) abort();
        out += label;
        out += '|';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    host_keymap_load_text(reinterpret_cast<const char*>(data), size);
    const std::string first = answers();
    host_keymap_load_text(reinterpret_cast<const char*>(data), size);
    if (answers() != first) abort();
    return 0;
}
