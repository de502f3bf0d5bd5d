// The lobby room's snapshot, its files lists and the automatic match
// settings.
#include "launcher/netplay_lobby.h"

#include <stdio.h>
#include <string.h>

#include "launcher/launcher_bios.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_values.h"

using launcher_values::copy_cut;

namespace {

// Forces a seat count into 2..8, the size of the seat tables: 0, 1 and negative values give 2, and
// 12 gives 8.
int clamp_seats(int v) { return v > 1 ? (v > 8 ? 8 : v) : 2; }

// Rebuilds the whole list on each call and writes it back within size. The list must already be a
// terminated string, which the memset in np_lobby_snapshot provides for the snapshot's lists.
void append(char* list, size_t size, const std::string& item)
{
    std::string s = list;
    s += (s.empty() ? "" : ", ") + item;
    copy_cut(list, size, s.c_str());
}

std::string field(const char* f, size_t size) { return std::string(f, np_field_len(f, size)); }

bool has_resources(const DeduzoLauncherCModProvider* p)
{
    return p && p->feature_resource_count && p->feature_resource_get;
}

} // namespace

int np_lobby_snapshot(LauncherModel* m, const DeduzoLauncherCNetplayCallbacks* t, LobbySnapshot* s)
{
    // The snapshot is cleared before the null checks, so a call without a model or service still
    // leaves an empty picture, with max_seats at 0.
    memset(s, 0, sizeof *s);
    if (!m || !t) return 0;
    void* c = t->context;
    const int n = t->member_count ? t->member_count(c) : 0;
    const int r = t->room_player_limit ? t->room_player_limit(c) : 0;
    if (r > 1) {
        // The service's limit is kept in the model as reported and only the snapshot's copy is
        // clamped. When the service later gives no limit, the branch below still finds the last
        // one.
        m->room_max_players = r;
        s->max_seats = clamp_seats(r);
    } else {
        const int own = m->room_max_players >= 1 ? m->room_max_players
                                                 : launcher_model_netplay_room_max_players(m, m->lan_room);
        s->max_seats = clamp_seats(own);
    }
    if (t->spectators_offered && t->spectators_offered(c)) {
        int cap = t->spectator_count ? t->spectator_count(c) : 0;
        // The capacity may not exceed the four entries of the spectator table, and a base below 1
        // turns spectator slots off altogether.
        s->spectator_capacity = cap < 0 ? 0 : cap > 4 ? 4 : cap;
        s->spectator_base = t->spectator_info ? t->spectator_info(c, 0) : 0;
        if (s->spectator_base < 1) s->spectator_capacity = 0;
    }
    for (int i = 0; t->member_get && i < n; ++i) {
        NpMemberRow row{};
        if (!t->member_get(c, i, &row)) continue;
        // The rows come from peers, so each text is terminated here before it is used as a C
        // string below.
        row.name[sizeof row.name - 1] = 0;
        row.account[sizeof row.account - 1] = 0;
        row.country[sizeof row.country - 1] = 0;
        row.needed_files[sizeof row.needed_files - 1] = 0;
        const bool present = row.name[0] != 0;
        // This is noted before the slot is looked at, so the local host is recognised even when
        // its row fits no table.
        if (row.self && row.host) s->local_is_host = true;
        // Spectator slots are numbered from the base: with base 4 and capacity 2, slots 4 and 5
        // land in entries 0 and 1. The 64-bit subtraction keeps an extreme slot number from
        // overflowing.
        const int64_t rel = int64_t(row.slot) - s->spectator_base;
        if (row.spectator && rel >= 0 && rel < s->spectator_capacity) {
            s->spectators[rel] = row;
            s->spectator_present[rel] = present;
        } else if (row.slot >= 0 && row.slot <= 7) {
            s->seats[row.slot] = row;
            s->seat_present[row.slot] = present;
        }
    }
    // Only seats below max_seats are counted, although rows up to slot 7 were stored. The host
    // counts as seated but is never listed as unready or short of files.
    for (int i = 0; i < s->max_seats; ++i) {
        if (!s->seat_present[i]) continue;
        ++s->seated;
        const NpMemberRow& p = s->seats[i];
        if (p.host) continue;
        // The local player is left out here because its own files are worked out separately from
        // the plan, into local_missing.
        const bool needs_files = p.mods_known && !p.missing_mods && !p.self && p.missing_files > 0;
        if (needs_files) {
            ++s->files_needed;
            append(s->files_needed_list, sizeof s->files_needed_list,
                   std::string(p.name) + " (" + lobby_files_labels(m, p.needed_files) + ")");
        }
        // Missing mods make a player unready even with the ready flag set. A player can be in this
        // list and in the files list at once.
        if ((p.mods_known && p.missing_mods) || !p.ready) {
            ++s->not_ready;
            append(s->not_ready_names, sizeof s->not_ready_names, p.name);
        }
    }
    const std::vector<LobbyMissingFile> missing = lobby_local_missing_files(m, t);
    s->local_missing = static_cast<int>(missing.size());
    for (const LobbyMissingFile& f : missing) append(s->local_missing_labels, sizeof s->local_missing_labels, f.resource.label);
    s->local_cannot_launch = !launcher_model_can_launch(m);
    if (s->max_seats > 3) s->link_lobby = t->lobby_kind && t->lobby_kind(c) == 1;
    return s->link_lobby ? 1 : 0;
}

std::string lobby_files_labels(const LauncherModel* m, const char* spec)
{
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!spec || !*spec || !has_resources(p)) return std::string();
    std::vector<std::string> labels;
    // A linear search drops repeats, so the labels keep the order in which they were first met.
    const auto add = [&labels](const std::string& l) {
        for (const std::string& x : labels)
            if (x == l) return;
        labels.push_back(l);
    };
    std::string list = spec, entry;
    size_t pos = 0;
    // The loop condition includes size() so that the last entry, which has no ';' after it, is
    // handled; pos then becomes size() + 1 and ends the loop. For "a/b;c/d" the entries end at 3
    // and 7, and pos goes 0, 4, 8.
    while (pos <= list.size()) {
        const size_t end = std::min(list.find(';', pos), list.size());
        entry = list.substr(pos, end - pos);
        pos = end + 1;
        const size_t slash = entry.find('/');
        if (entry.empty() || slash == std::string::npos) continue;
        const std::string pkg = entry.substr(0, slash), feat = entry.substr(slash + 1);
        const int count = p->feature_resource_count(p->context, pkg.c_str(), feat.c_str());
        bool any = false;
        for (int i = 0; i < count; ++i) {
            DeduzoLauncherCModResource r{};
            if (!p->feature_resource_get(p->context, pkg.c_str(), feat.c_str(), i, &r) || !r.required) continue;
            add(field(r.label, sizeof r.label));
            any = true;
        }
        if (!any) add(feat);
    }
    std::string out;
    for (const std::string& l : labels) out += (out.empty() ? "" : ", ") + l;
    return out;
}

// Walks the service's plan and asks the mod provider about each feature of the installed packages,
// keeping required resources that are not ready. Files with the same label are listed once, under
// the first package and feature that needed them.
std::vector<LobbyMissingFile> lobby_local_missing_files(LauncherModel* m, const DeduzoLauncherCNetplayCallbacks* t)
{
    std::vector<LobbyMissingFile> out;
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    if (!has_resources(p) || !t || !t->plan_count || !t->plan_get) return out;
    const int rows = t->plan_count(t->context);
    for (int i = 0; i < rows; ++i) {
        NpPlanRow row{};
        if (!t->plan_get(t->context, i, &row) || !row.installed) continue;
        const std::string pkg = field(row.package_id, sizeof row.package_id);
        const std::string ids = field(row.feature_ids, sizeof row.feature_ids);
        size_t pos = 0;
        while (pos <= ids.size()) {
            const size_t end = std::min(ids.find(',', pos), ids.size());
            const std::string feat = ids.substr(pos, end - pos);
            pos = end + 1;
            if (feat.empty()) continue;
            const int count = p->feature_resource_count(p->context, pkg.c_str(), feat.c_str());
            for (int k = 0; k < count; ++k) {
                DeduzoLauncherCModResource r{};
                if (!p->feature_resource_get(p->context, pkg.c_str(), feat.c_str(), k, &r)) continue;
                if (!r.required || r.ready) continue;
                bool seen = false;
                for (const LobbyMissingFile& f : out) seen |= strcmp(f.resource.label, r.label) == 0;
                if (!seen) out.push_back({pkg, feat, field(row.name, sizeof row.name), r});
            }
        }
    }
    return out;
}

int np_auto_input_delay(int d, bool rollback)
{
    if (d < 0) d = 0;
    // Rollback uses fixed steps with exclusive upper bounds: 49 ms gives 4, 50 gives 5, 120 gives
    // 8, and 200 or more gives 10.
    if (rollback) return d < 50 ? 4 : d < 80 ? 5 : d < 120 ? 7 : d < 160 ? 8 : d < 200 ? 9 : 10;
    if (d < 1) return 4;
    // Without rollback the delay is 3 plus one for each started 33 ms: 33 gives 4, 34 gives 5, 100
    // gives 7. It stops at 20, first reached at 529 ms. The sum is 64-bit so that a huge latency
    // cannot overflow.
    const int64_t v = (int64_t(d) + 32) / 33 + 3;
    return v > 20 ? 20 : static_cast<int>(v);
}

// The prediction is the delay plus 4, held within 6..16: delay 4 gives 8, and 12 or more gives 16.
int np_auto_input_prediction(int delay)
{
    if (delay < 2) return 6;
    return delay + 4 > 16 ? 16 : delay + 4;
}
