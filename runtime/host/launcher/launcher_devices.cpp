// Host device names as the launcher's input-source choice sees them.
#include "host/launcher/launcher_bridge.h"

#include "host/startup/runtime_paths.h"

namespace {

// Device names are compared after trimming and ASCII lower-casing, so "Mouse" and "mouse" count as
// the same device. The result sorts a name into the launcher's input-source numbers, which
// launcher_settings_prefill puts in the block and launcher_settings_read_back uses to judge a
// port's present device.
std::string lower_trimmed(const std::string& text)
{
    std::string t = trim_copy(text);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return t;
}

} // namespace

namespace KelvaniteV4 {

std::string trim_launcher_device(const std::string& text) { return trim_copy(text); }

bool launcher_device_is_ps_mouse(const std::string& text)
{
    const std::string t = lower_trimmed(text);
    return t == "mouse" || t == "ps_mouse" || t == "playstation_mouse";
}

int launcher_source_from_device(const std::string& name)
{
    const std::string t = lower_trimmed(name);
    if (t.empty() || t == "none") return 0;
    if (t == "keyboard" || launcher_device_is_ps_mouse(t)) return 1;
    // Any name not matched above counts as a gamepad, so "auto" or a pad's own identifier gives 2.
    return 2;
}

} // namespace KelvaniteV4
