// Gamepad slots over the platform's SDL gamepad calls.
#include "launcher/launcher_gamepads.h"

#include <stdio.h>
#include <string.h>

#include "platform/psx_sdl_gamepad.h"

namespace {

// A slot is in use exactly while pad is set, and id means something only then, so lookups test pad
// first. sensor_on records that the gyroscope was switched on here, so it is switched off only
// when needed.
struct Slot {
    uint32_t id;
    PsxSdlGamepad* pad; // null: free
    int32_t sensor_on;
};

Slot s_open[kLauncherGamepadSlots];

Slot* find(uint32_t id)
{
    for (Slot& s : s_open)
        if (s.pad && s.id == id) return &s;
    return nullptr;
}

// The gyroscope goes off while the pad is still open. Resetting the slot then clears pad, which
// makes it free for open_slot.
void close_slot(Slot& s)
{
    if (s.sensor_on) psx_sdl_gamepad_set_gyro(s.pad, 0);
    psx_sdl_close_gamepad(s.pad);
    s = Slot{};
}

Slot* open_slot(uint32_t id, const char* name, const char* guid)
{
    // The first free slot is taken. A gamepad that fails to open uses up no slot, so the next poll
    // tries it again.
    for (Slot& s : s_open) {
        if (s.pad) continue;
        PsxSdlGamepad* g = psx_sdl_open_gamepad((int32_t)id);
        if (!g) return nullptr;
        s = Slot{id, g, 0};
        char mapping[1024];
        psx_sdl_gamepad_mapping(g, mapping, sizeof mapping);
        fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n", id,
                name[0] ? name : "Gamepad", guid[0] ? guid : "unknown", mapping);
        return &s;
    }
    return nullptr; // every slot in use: listed, not opened
}

} // namespace

int launcher_input_poll(LauncherGamepad* list, int capacity, int want_gyro)
{
    if (!list || capacity < 1) return 0;
    const int n = capacity < kLauncherGamepadSlots ? capacity : kLauncherGamepadSlots;
    memset(list, 0, sizeof *list * (size_t)n);
    int32_t ids[64];
    const int attached = psx_sdl_get_joysticks(ids, 64);
    int listed = 0;
    for (int i = 0; i < attached && i < 64 && listed < n; ++i) {
        if (!psx_sdl_is_gamepad(ids[i])) continue;
        LauncherGamepad& g = list[listed++];
        g.id = (uint32_t)ids[i];
        const char* name = psx_sdl_gamepad_name_for_id(ids[i]);
        snprintf(g.name, sizeof g.name, "%s", name && name[0] ? name : "Gamepad");
        psx_sdl_joystick_guid_for_id(ids[i], g.guid, sizeof g.guid);
        Slot* s = find(g.id);
        if (!s) s = open_slot(g.id, g.name, g.guid);
        // A gamepad without a slot stays in the list with its id, name and GUID; its gyroscope
        // fields keep the zeros of the memset.
        if (!s) continue;
        if (want_gyro) {
            // sensor_on is set only once enabling has worked, so a failed attempt is repeated on
            // the next poll that wants the rate.
            if (!s->sensor_on && psx_sdl_gamepad_has_gyro(s->pad) && psx_sdl_gamepad_set_gyro(s->pad, 1))
                s->sensor_on = 1;
            float rates[3];
            if (s->sensor_on && psx_sdl_gamepad_gyro(s->pad, rates)) {
                g.has_gyro = 1;
                g.gyro_rate = rates[2];
            }
        } else if (s->sensor_on) {
            psx_sdl_gamepad_set_gyro(s->pad, 0);
            s->sensor_on = 0;
        }
    }
    // Slots are freed after the listing, so a gamepad that arrives while all eight are taken can
    // be opened on the following poll at the earliest.
    for (Slot& s : s_open) {
        if (!s.pad) continue;
        bool still = false;
        for (int i = 0; i < listed && !still; ++i) still = list[i].id == s.id;
        if (!still) close_slot(s);
    }
    return listed;
}

int launcher_input_gamepad_at_rest(uint32_t id)
{
    Slot* s = find(id);
    if (!s) return 1;
    for (int b = 0; b < PSX_GAMEPAD_BUTTON_COUNT; ++b)
        if (psx_sdl_gamepad_button(s->pad, b)) return 0;
    for (int a = 0; a < PSX_GAMEPAD_AXIS_COUNT; ++a) {
        const int v = psx_sdl_gamepad_axis(s->pad, a);
        // A reading of 7999 still counts as rest, 8000 does not.
        if (v > 7999 || v < -7999) return 0;
    }
    return 1;
}

uint32_t launcher_input_gamepad_button_mask(uint32_t id)
{
    Slot* s = find(id);
    if (!s) return 0;
    uint32_t mask = 0;
    // Buttons 0 and 3 held give 1 + 8 = 9.
    for (int b = 0; b < PSX_GAMEPAD_BUTTON_COUNT; ++b)
        if (psx_sdl_gamepad_button(s->pad, b)) mask |= 1u << b;
    return mask;
}

void launcher_input_shutdown(void)
{
    // Closed slots are reset, so a second call does nothing and a later poll can open gamepads
    // again.
    for (Slot& s : s_open)
        if (s.pad) close_slot(s);
}
