// The rows the host's netplay service fills for the launcher's netplay
// pages, in the byte layout the service table's getters write (each row
// zeroed by the caller first). Peer data: every text is cut to its field
// and every count checked before use.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct NpLobbyRow {            // lobby_get, 240 bytes
    char id[40];               // LAN and Direct IP lobbies begin "lan:"
    char name[160];
    int32_t players, max_players, locked, latency, kind; // kind 1: two-console link lobby
    char country[4];
    int32_t spectators_allowed, max_spectators, spectators, latency_estimated;
};
static_assert(sizeof(NpLobbyRow) == 240, "lobby row");

struct NpMemberRow {           // member_get, 424 bytes
    int32_t slot;              // seats 0..7, spectators from the base slot on
    char name[64];             // empty: no member
    char account[40];
    int32_t ready, host, latency, self, bios_known, has_scph, uses_openbios, spectator, memcard_capable,
        has_card, card_offered;
    char country[4];
    int32_t mods_known, missing_mods, missing_files;
    char needed_files[256];    // "package/feature" entries separated by ';'
};
static_assert(sizeof(NpMemberRow) == 424, "member row");

struct NpAddressRow {          // local_address_get, 128 bytes
    char address[64];
    char label[64];
};
static_assert(sizeof(NpAddressRow) == 128, "address row");

struct NpOnlinePlayerRow {
    char name[64];
    char account[40];
    char country[4];
    char lobby_name[64];
    int32_t in_lobby, hosting, self;
};

struct NpQueueRow {
    char id[80];
    char label[64];
    char description[128];
    char release[20];
};

struct NpMatchOfferRow {
    char opponent[64];
    char handle[64];
    char country[4];
    char queue[64];
    int32_t latency;           // ms, negative: no estimate
    int32_t seconds_left;
};

// A service text field as a C string: the bytes up to the first NUL, or
// the whole field when it has none.
inline size_t np_field_len(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n]) ++n;
    return n;
}

struct NpPlanRow {             // plan_get, 684 bytes: one package of the host's mod plan
    char package_id[96];
    char version[32];
    char name[64];
    int32_t installed;
    char reason[96];
    int32_t builtin;
    int32_t unused;
    char host_notes[192];      // lines separated by '\n'
    char feature_ids[192];     // separated by ','
};
static_assert(sizeof(NpPlanRow) == 684, "plan row");
