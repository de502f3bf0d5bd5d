// Immediate-operand sites and their 64 selector slots. The table is sorted
// by (address, expected) so the interpreter's patch is a halving search
// and a short walk; the live gate is set only while a site and a non-zero
// selector exist.
#include "mods/mod_immediate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "interp/mod_interp_hooks.h"

namespace {

// Holds the table of immediate sites and the selector values, and rewrites instruction words from
// them. Sites are loaded and sorted first; a session start clears the selections, and selectors
// can be set only between the begin and end of activation. psx_mod_immediate_patch then reads
// both. All functions share one state without a lock.
struct ImmediateState {
    PsxModImmediateSite sites[PSX_MOD_IMMEDIATE_MAX_SITES];
    int count = 0;
    uint8_t selector[PSX_MOD_IMMEDIATE_SLOTS] = {};
    int online = 0;
    int rejected_online = 0;
    int activating = 0;
};

ImmediateState& state()
{
    static ImmediateState s;
    return s;
}

void update_live()
{
    const ImmediateState& s = state();
    int any = 0;
    for (uint8_t v : s.selector)
        any |= v;
    g_psx_mod_immediate_live = s.count > 0 && any ? 1 : 0;
}

// Leaves the site table and the online flag alone. With all selectors zero, the live gate can be
// closed without a recount.
void clear_selection(ImmediateState& s)
{
    s.rejected_online = 0;
    s.activating = 0;
    std::memset(s.selector, 0, sizeof s.selector);
    g_psx_mod_immediate_live = 0;
}

} // namespace

extern "C" {

int psx_mod_immediate_set_sites(const PsxModImmediateSite* sites, int count)
{
    ImmediateState& s = state();
    // A null list or negative count becomes an empty table, which also closes the gate.
    if (!sites || count < 0)
        count = 0;
    if (count > PSX_MOD_IMMEDIATE_MAX_SITES) {
        std::fprintf(stderr, "kelvanite: [[mod_immediate.sites]] lists %d sites; keeping the first %d\n", count,
                     PSX_MOD_IMMEDIATE_MAX_SITES);
        count = PSX_MOD_IMMEDIATE_MAX_SITES;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const PsxModImmediateSite& in = sites[i];
        // A larger group would index past `selector`, and a larger value_count past `values`.
        // Dropped sites make the result smaller than `count`.
        if (in.group >= PSX_MOD_IMMEDIATE_SLOTS || in.value_count < 1 || in.value_count > PSX_MOD_IMMEDIATE_MAX_VALUES)
            continue;
        s.sites[kept] = in;
        // Folds the segment mirrors together: 0x80010000 and 0xA0010000 both become 0x00010000.
        // This has to precede the sort, since the lookup searches masked addresses.
        s.sites[kept].address &= 0x1FFFFFFFu;
        ++kept;
    }
    std::sort(s.sites, s.sites + kept, [](const PsxModImmediateSite& a, const PsxModImmediateSite& b) {
        return a.address != b.address ? a.address < b.address : a.expected < b.expected;
    });
    s.count = kept;
    // Selectors survive a table change, so the gate must be worked out again.
    update_live();
    return kept;
}

int psx_mod_immediate_site_count(void) { return state().count; }

void psx_mod_immediate_reset(void)
{
    ImmediateState& s = state();
    clear_selection(s);
    s.online = 0;
}

int psx_mod_immediate_begin_session(int online)
{
    ImmediateState& s = state();
    clear_selection(s);
    s.online = online != 0;
    return s.online;
}

void psx_mod_immediate_begin_activation(void) { state().activating = 1; }
void psx_mod_immediate_end_activation(void) { state().activating = 0; }
int psx_mod_immediate_session_valid(void) { return state().rejected_online ? 0 : 1; }

int psx_mod_set_immediate_selector(uint32_t slot, uint32_t value)
{
    ImmediateState& s = state();
    if (slot >= PSX_MOD_IMMEDIATE_SLOTS || value > PSX_MOD_IMMEDIATE_MAX_VALUES || !s.activating)
        return 0;
    // Zero stays allowed online. A non-zero value keeps the slot as it was and marks the session
    // invalid until the next session start or reset.
    if (s.online && value != 0) {
        s.rejected_online = 1;
        return 0;
    }
    s.selector[slot] = uint8_t(value);
    update_live();
    // Without sites the value is stored all the same, but 0 is returned.
    return s.count > 0 ? 1 : 0;
}

int32_t psx_mod_immediate_selector(uint32_t slot)
{
    return slot < PSX_MOD_IMMEDIATE_SLOTS ? state().selector[slot] : 0;
}

uint32_t psx_mod_immediate_patch(uint32_t address, uint32_t word)
{
    const ImmediateState& s = state();
    const uint32_t p = address & 0x1FFFFFFFu;
    const PsxModImmediateSite* end = s.sites + s.count;
    const PsxModImmediateSite* it =
        std::lower_bound(s.sites, end, p, [](const PsxModImmediateSite& a, uint32_t v) { return a.address < v; });
    // Sites may share an address and differ in the expected word, so the walk goes on until one
    // matches.
    for (; it != end && it->address == p; ++it) {
        if (it->expected != word)
            continue;
        const uint32_t sel = s.selector[it->group];
        if (sel == 0 || sel > it->value_count)
            return word;
        // Only the low half changes: word 0x24020005 with selector 2 and values {10, 20} becomes
        // 0x24020014.
        return (word & 0xFFFF0000u) | it->values[sel - 1];
    }
    return word;
}

} // extern "C"
