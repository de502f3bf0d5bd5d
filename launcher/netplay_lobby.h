// The lobby room's picture of its members, rebuilt from the service every
// frame: who sits in which seat and spectator slot, who is not ready or
// still needs files, and the room's shape; and the match settings the
// host settles when PLAY starts the match (automatic input delay and
// prediction from the peers' latency). Member rows are peer data: a slot
// outside the tables is dropped.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "deduzo_launcher_c.h"
#include "launcher/launcher_model.h"
#include "launcher/netplay_rows.h"

struct LobbySnapshot {
    NpMemberRow seats[8];
    bool seat_present[8];
    NpMemberRow spectators[4];
    bool spectator_present[4];
    int max_seats;          // 2..8
    int spectator_capacity; // 0..4
    int spectator_base;
    int seated;
    int not_ready;
    char not_ready_names[160];
    int files_needed;
    char files_needed_list[256];
    int local_missing;
    char local_missing_labels[160];
    bool local_cannot_launch;
    bool local_is_host;
    bool link_lobby;
};

struct LobbyMissingFile {
    std::string package_id, feature_id, plan_name;
    DeduzoLauncherCModResource resource;
};

// Fills the snapshot; the link-lobby flag.
int np_lobby_snapshot(LauncherModel* model, const DeduzoLauncherCNetplayCallbacks* table, LobbySnapshot* out);
// The labels of the required files of "package/feature" entries (';'
// separated), each once, joined with ", "; a feature without any gives its id.
std::string lobby_files_labels(const LauncherModel* model, const char* spec);
// The required files the local player has not chosen for the lobby's mods.
std::vector<LobbyMissingFile> lobby_local_missing_files(LauncherModel* model,
                                                         const DeduzoLauncherCNetplayCallbacks* table);

// The input delay the host settles at match start for the highest peer
// latency (ms, 0 for none), with or without rollback; and the rollback
// prediction for a delay.
int np_auto_input_delay(int latency_ms, bool rollback);
int np_auto_input_prediction(int delay);
