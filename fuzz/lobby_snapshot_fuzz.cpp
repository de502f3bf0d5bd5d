// A lobby room's member rows, as the netplay service hands them over: peer
// data. The first bytes give the service's room limit, spectator switch,
// capacity and base; the rest are member rows. Whatever they hold: the
// seats and spectator slots stay inside their tables, every count fits its
// table, and every list the snapshot makes ends inside its field.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "launcher/launcher_model.h"
#include "launcher/netplay_lobby.h"
#include "launcher/netplay_rows.h"

namespace {

struct Feed {
    std::vector<NpMemberRow> rows;
    int32_t limit, spectators, capacity, base;
};
Feed* g_feed;

int count(void*) { return int(g_feed->rows.size()); }
int get(void*, int i, void* out)
{
    if (i < 0 || size_t(i) >= g_feed->rows.size()) return 0;
    memcpy(out, &g_feed->rows[size_t(i)], sizeof(NpMemberRow));
    return 1;
}
int limit(void*) { return g_feed->limit; }
int spectators(void*) { return g_feed->spectators; }
int capacity(void*) { return g_feed->capacity; }
int base(void*, int) { return g_feed->base; }

int32_t word(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

void terminated(const char* field, size_t size)
{
    if (strnlen(field, size) == size) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16) return 0;
    Feed feed{{}, word(data), word(data + 4), word(data + 8), word(data + 12)};
    for (size_t at = 16; at + sizeof(NpMemberRow) <= size && feed.rows.size() < 16; at += sizeof(NpMemberRow)) {
        NpMemberRow r;
        memcpy(&r, data + at, sizeof r);
        feed.rows.push_back(r);
    }
    g_feed = &feed;
    DeduzoLauncherCNetplayCallbacks t{};
    t.member_count = count;
    t.member_get = get;
    t.room_player_limit = limit;
    t.spectators_offered = spectators;
    t.spectator_count = capacity;
    t.spectator_info = base;
    auto m = std::make_unique<LauncherModel>();
    memset(m.get(), 0, sizeof *m);
    m->netplay = &t;
    m->netplay_enabled = 1;
    LobbySnapshot s;
    np_lobby_snapshot(m.get(), &t, &s);
    if (s.max_seats < 2 || s.max_seats > 8 || s.spectator_capacity < 0 || s.spectator_capacity > 4) abort();
    if (s.seated < 0 || s.seated > s.max_seats || s.not_ready > s.seated || s.files_needed > s.seated) abort();
    terminated(s.not_ready_names, sizeof s.not_ready_names);
    terminated(s.files_needed_list, sizeof s.files_needed_list);
    terminated(s.local_missing_labels, sizeof s.local_missing_labels);
    for (int i = 0; i < 8; ++i) {
        terminated(s.seats[i].name, sizeof s.seats[i].name);
        if (s.seat_present[i] && s.seats[i].slot != i) abort();
    }
    for (int i = 0; i < 4; ++i)
        if (s.spectator_present[i] && (i >= s.spectator_capacity || s.spectators[i].slot - s.spectator_base != i)) abort();
    return 0;
}
