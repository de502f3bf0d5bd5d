// The ICE hub's transport decision and seat mapping.
#include "state/netplay_ice_hub.h"

namespace {

// Holds two decisions without stored state: the transport number for a session, and the session
// slot served by each connection. Both work only from their arguments. The mapping reports its
// failures through this helper, which stores the error if the caller wants it and yields -1.
int fail(int* out_error, int error)
{
    if (out_error)
        *out_error = error;
    return -1;
}

} // namespace

extern "C" {

int psx_transport_decide(int transport, int f1, int f2, int f3, int f4, int f5, int f6)
{
    // The tests run in order and the first match wins. With f1 and f6 set, transport 0 gives 2,
    // while transport 2 falls to the next test and gives -1.
    if (f1 && f6 && transport != 2)
        return 2;
    if (f1)
        return -1;
    if (f2 || transport == 2)
        return 0;
    if (f3 || f4)
        return f5 ? 0 : -1;
    return f6 && transport == 1 ? 1 : 0;
}

// On failure out_slots may already hold the slots of earlier connections, so use it only after a
// 0.
int psx_ice_hub_map_seats(const int32_t* seat_ids, int use_ids, int slot_count, int offset,
                          const int32_t* connection_seats, int connection_count, int32_t* out_slots, int* out_error)
{
    if (out_error)
        *out_error = PSX_ICE_MAP_OK;
    // The limit of 32 slots matches the size of taken.
    if (!connection_seats || !out_slots || connection_count < 1 || connection_count > 8 || slot_count < 2 ||
        slot_count > 32 || (use_ids && !seat_ids))
        return fail(out_error, PSX_ICE_MAP_BAD_ARGUMENTS);
    bool taken[32] = {};
    for (int i = 0; i < connection_count; ++i) {
        const int32_t seat = connection_seats[i];
        if (seat < 0)
            return fail(out_error, PSX_ICE_MAP_NO_SLOT);
        for (int j = 0; j < i; ++j)
            if (connection_seats[j] == seat)
                return fail(out_error, PSX_ICE_MAP_DUPLICATE);
        int slot = -1;
        if (use_ids) {
            for (int k = 1; k < slot_count && slot < 0; ++k)
                if (seat_ids[k] == seat)
                    slot = k;
            if (slot < 0)
                return fail(out_error, PSX_ICE_MAP_NO_SLOT);
        } else {
            // Slot 0 is not given to a connection; the table search above starts at 1 for the same
            // reason.
            if (offset == 0 && seat == 0)
                return fail(out_error, PSX_ICE_MAP_NO_SLOT);
            slot = offset ? seat + 1 : seat;
            if (slot >= slot_count)
                return fail(out_error, PSX_ICE_MAP_NO_SLOT);
        }
        if (taken[slot])
            return fail(out_error, PSX_ICE_MAP_DUPLICATE);
        taken[slot] = true;
        out_slots[i] = slot;
    }
    // With four slots and offset set, seats 0, 1, 2 fill slots 1, 2, 3, but seats 0 and 2 leave
    // slot 2 unserved and fail.
    for (int k = 1; k < slot_count; ++k)
        if (!taken[k])
            return fail(out_error, PSX_ICE_MAP_UNSERVED_SLOT);
    return 0;
}

const char* psx_ice_hub_map_error_text(int error)
{
    switch (error) {
    case PSX_ICE_MAP_OK: return "ok";
    case PSX_ICE_MAP_BAD_ARGUMENTS: return "bad arguments";
    case PSX_ICE_MAP_NO_SLOT: return "a connected seat holds no session slot";
    case PSX_ICE_MAP_DUPLICATE: return "two connections for one seat";
    case PSX_ICE_MAP_UNSERVED_SLOT: return "a session slot has no connection";
    default: return "unknown";
    }
}

} // extern "C"
