// The resident feed plug-in: its pack request, made once a disc is
// mounted, and the per-VBlank hand-over of the sector a read waits for.
#include "mods/mod_resident_feed.h"

#include <string>
#include <vector>

#include "devices/cdrom/cdrom.h"
#include "mods/mod_guest_services.h"
#include "mods/mod_plugin_context.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mods/psx_resident.h"
#include "psx_mod_options.h"

namespace KelvaniteV4 {
namespace {

struct FeedState {
    std::string title;
    std::vector<std::string> names;
    bool requested = false;
    const PSXResidentPack* pack = nullptr;
};

FeedState& feed()
{
    static FeedState s;
    return s;
}

// The pack's title: the game id without the characters a title refuses.
std::string title_of(const std::string& game_id)
{
    std::string t;
    for (char c : game_id)
        t += (c == '.' || c == ':' || c == '/' || c == '\\') ? '_' : c;
    return t.empty() ? "game" : t;
}

void request_pack(FeedState& s)
{
    s.requested = true;
    std::vector<PSXResidentSpecFile> files;
    for (const std::string& n : s.names)
        files.push_back({n.c_str(), 0, nullptr});
    if (files.empty()) {
        psx_mod_counter_add("resident_feed.no_files", 1);
        return;
    }
    PSXResidentSpec spec{};
    spec.size = sizeof spec;
    spec.title = s.title.c_str();
    spec.format = "feed";
    spec.files = files.data();
    spec.count = uint32_t(files.size());
    s.pack = psx_resident_prepare(&spec);
    psx_mod_counter_add(s.pack ? "resident_feed.files" : "resident_feed.failed",
                        s.pack ? psx_resident_file_count(s.pack) : 1);
}

// Hands over the sector at the read position: the one after the last
// delivered, or the Setloc target while none of the read came yet.
void feed_vblank()
{
    FeedState& s = feed();
    if (!s.requested && cdrom_has_disc())
        request_pack(s);
    if (!s.pack || !cdrom_data_read_active())
        return;
    const int32_t next = cdrom_get_delivered_lba() + 1, start = cdrom_get_setloc_lba();
    for (const int32_t lba : {next, start}) {
        if (lba < 0)
            continue;
        uint32_t file = 0;
        const uint8_t* data = psx_resident_find_lba(s.pack, uint32_t(lba), 2048, &file);
        if (data && psx_mod_resident_cd_sector(uint32_t(lba), data)) {
            psx_resident_record("feed", int32_t(file), uint32_t(lba), 2048, 1);
            psx_mod_counter_add("resident_feed.sectors", 1);
            return;
        }
    }
}

} // namespace

void mod_resident_feed_register() { psx_mod_register_vblank_plugin(kResidentFeedId, feed_vblank); }

void mod_resident_feed_activate()
{
    FeedState& s = feed();
    s = FeedState{};
    s.title = title_of(mod_runtime_state().game_id);
    const ModRuntimePlugin* self = mod_plugin_context().current_plugin;
    char text[1024] = {};
    if (!self || !psx_mod_option_value(self->package.c_str(), self->feature.c_str(), "files", text, sizeof text))
        return;
    const std::string list = text;
    size_t at = 0;
    while (at <= list.size()) {
        const size_t end = list.find(',', at);
        const std::string name = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!name.empty())
            s.names.push_back(name);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
}

} // namespace KelvaniteV4
