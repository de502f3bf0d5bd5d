// Mod controller sources: one slot per player that native mod code fills
// through psx_mod_set_controller_source. A source is called at most once
// per frame; what it returns is checked, and a bad state is reported
// (throttled) and replaced by the neutral one. Removing a source delivers
// exactly one neutral, released state so the port lets go of it.
#include <cstdio>

#include "devices/pads/pad_ext.h"

namespace {

constexpr uint32_t kPlayers = 2;
constexpr uint32_t kStateSize = sizeof(VUDIvoControllerState);
// One message for the 1st, 601st, 1201st ... invalid result of a player.
constexpr uint32_t kReportEvery = 600;

struct SourceSlot {
    VUDIvoControllerSourceFn fn;
    bool connected;
    bool release_pending;
    bool cache_valid;
    uint32_t cache_released;
    VUDIvoControllerState cache;
    uint32_t invalid_count;
};

SourceSlot s_slots[kPlayers];

VUDIvoControllerState neutral_state() { return {kStateSize, 0xFFFF, 0x80, 0x80, 0x80, 0x80, 1}; }

bool state_ok(const VUDIvoControllerState& s)
{
    return s.struct_size == kStateSize && s.buttons <= 0xFFFF && s.lx <= 255 && s.ly <= 255 && s.rx <= 255 &&
           s.ry <= 255 && s.analog <= 1;
}

void report_invalid(uint32_t player, SourceSlot& slot, const VUDIvoControllerState& s)
{
    const bool report = slot.invalid_count % kReportEvery == 0;
    ++slot.invalid_count;
    if (!report) return;
    std::fprintf(stderr,
                 "kelvanite: mod controller source (player %u) returned an invalid state (struct_size %u, "
                 "expected %u; buttons 0x%x lx %u ly %u rx %u ry %u analog %u); delivering neutral (%u so far)\n",
                 player, s.struct_size, kStateSize, s.buttons, s.lx, s.ly, s.rx, s.ry, s.analog,
                 slot.invalid_count);
}

// The state this frame's call of the source delivers.
VUDIvoControllerState call_source(uint32_t player, SourceSlot& slot)
{
    VUDIvoControllerState s = neutral_state();
    if (!slot.fn(&s)) return neutral_state();
    if (!state_ok(s)) {
        report_invalid(player, slot, s);
        return neutral_state();
    }
    if (!s.analog) s.lx = s.ly = s.rx = s.ry = 0x80;
    return s;
}

}  // namespace

extern "C" {

int psx_mod_set_controller_source(uint32_t player, VUDIvoControllerSourceFn source)
{
    if (player >= kPlayers) return 0;
    SourceSlot& slot = s_slots[player];
    if (source) {
        slot.fn = source;
        slot.connected = true;
        slot.cache_valid = false;
        slot.invalid_count = 0;
        slot.release_pending = false;
    } else {
        if (slot.fn) slot.release_pending = true;
        slot.fn = nullptr;
        slot.connected = false;
    }
    return 1;
}

int psx_mod_set_controller_source_connected(uint32_t player, uint32_t connected)
{
    if (player >= kPlayers || !s_slots[player].fn || connected > 1) return 0;
    s_slots[player].connected = connected != 0;
    return 1;
}

int mod_controller_source_present(uint32_t player) { return player < kPlayers && s_slots[player].fn; }

int mod_controller_source_connected(uint32_t player)
{
    return player < kPlayers && s_slots[player].fn && s_slots[player].connected;
}

void mod_controller_source_reset(void)
{
    for (SourceSlot& slot : s_slots) {
        if (slot.fn) slot.release_pending = true;
        slot.fn = nullptr;
        slot.connected = false;
        slot.cache_valid = false;
        slot.invalid_count = 0;
    }
}

void mod_controller_source_begin_frame(void)
{
    for (SourceSlot& slot : s_slots) slot.cache_valid = false;
}

int mod_controller_source_sample(uint32_t player, VUDIvoControllerState* state, uint32_t* released)
{
    if (released) *released = 0;
    if (!state || player >= kPlayers) return 0;
    SourceSlot& slot = s_slots[player];
    if (!slot.cache_valid) {
        if (slot.fn) {
            slot.cache = call_source(player, slot);
            slot.cache_released = 0;
        } else if (slot.release_pending) {
            slot.release_pending = false;
            slot.cache = neutral_state();
            slot.cache_released = 1;
        } else {
            return 0;
        }
        slot.cache_valid = true;
    }
    *state = slot.cache;
    if (released) *released = slot.cache_released;
    return 1;
}

}  // extern "C"
