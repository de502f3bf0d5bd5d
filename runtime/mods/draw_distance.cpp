// The draw-distance clamp table: sorted by physical address so the
// interpreter's lookup is one halving search; live only while a mod
// switched it on and a site exists.
#include "mods/draw_distance.h"

#include <algorithm>
#include <cstdio>

namespace {

// The first count entries are in use and stay in ascending order of masked address, which the
// lookup depends on. The on switch and the sites are set independently, in either order.
struct ClampTable {
    PsxDrawDistanceClampSite sites[PSX_DRAW_DISTANCE_MAX_SITES];
    int count = 0;
    int on = 0;
};

ClampTable& table()
{
    static ClampTable t;
    return t;
}

// The flag is a stored copy, so this has to run after a change to either on or count.
void update_live()
{
    const ClampTable& t = table();
    g_psx_draw_distance_clamp_live = t.on && t.count > 0 ? 1 : 0;
}

} // namespace

extern "C" {

int psx_draw_distance_set_clamp_sites(const PsxDrawDistanceClampSite* sites, int count)
{
    ClampTable& t = table();
    // A null list or negative count empties the table and clears the live flag but leaves on as it
    // was, so a later non-empty table goes live without another switch call.
    if (!sites || count < 0)
        count = 0;
    if (count > PSX_DRAW_DISTANCE_MAX_SITES) {
        std::fprintf(stderr, "kelvanite: [[draw_distance.clamp]] lists %d sites; keeping the first %d\n", count,
                     PSX_DRAW_DISTANCE_MAX_SITES);
        count = PSX_DRAW_DISTANCE_MAX_SITES;
    }
    for (int i = 0; i < count; ++i) {
        t.sites[i] = sites[i];
        // Dropping the top three bits turns 0x80012340 and 0xA0012340 both into 0x00012340. It has
        // to happen before the sort, because the lookup searches by the masked value.
        t.sites[i].address &= 0x1FFFFFFFu;
    }
    std::sort(t.sites, t.sites + count, [](const PsxDrawDistanceClampSite& a, const PsxDrawDistanceClampSite& b) {
        return a.address < b.address;
    });
    t.count = count;
    update_live();
    return count;
}

int psx_draw_distance_clamp_site_count(void) { return table().count; }

const PsxDrawDistanceClampSite* psx_draw_distance_clamp_find(uint32_t address, uint32_t word)
{
    const ClampTable& t = table();
    const uint32_t p = address & 0x1FFFFFFFu;
    const PsxDrawDistanceClampSite* end = t.sites + t.count;
    const PsxDrawDistanceClampSite* it = std::lower_bound(
        t.sites, end, p, [](const PsxDrawDistanceClampSite& s, uint32_t a) { return s.address < a; });
    // The search yields the first site at or above p, so it may be the end or a higher address.
    // Comparing the word as well keeps a site from matching when other code occupies that address.
    return it != end && it->address == p && it->expected == word ? it : nullptr;
}

int psx_mod_set_draw_distance_clamp(int on)
{
    ClampTable& t = table();
    t.on = on != 0;
    update_live();
    return t.count > 0 ? 1 : 0;
}

int psx_mod_draw_distance_clamp_enabled(void) { return table().on; }

} // extern "C"
