// What the netplay pages share over the host's netplay service table: the
// name shown online, the host addresses, connecting and listing, joining
// from the list or a queue, the service's error codes as texts, taking a
// negotiated match, the block list, and a few widgets (copyable read-only
// field, mode card, room panel, the "Host Lobby" modal). Each does nothing
// while the model has no enabled service. UI thread only.
#pragma once
#include <string>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

// The service, or null when netplay is off or there is none.
const DeduzoLauncherCNetplayCallbacks* np_table(const LauncherModel* model);

const char* np_effective_name(const LauncherModel* model);
void np_open_name_modal(LauncherModel* model);
void np_refresh_host_ip(LauncherModel* model);
void np_connect_and_list(LauncherModel* model);
void np_join_selected(LauncherModel* model);
void np_automatch_queue(LauncherModel* model, const char* queue_id);
// The text an error code of the service becomes (and where it goes).
void np_ingest_last_error(LauncherModel* model, const DeduzoLauncherCNetplayCallbacks* table);
void np_try_launch(LauncherModel* model);
void np_push_blocks(LauncherModel* model);
// Forgets what was pushed (tests, and a new launcher run).
void np_reset_block_push(void);

void np_copyable_readonly_input(const char* id, char* buffer, size_t size, const LauncherTheme& theme);
bool np_mode_card(const LauncherTheme& theme, const char* id, const char* title, const char* description, float width,
                  bool highlighted);
void draw_lobby_room_panel(LauncherModel* model, const LauncherTheme& theme, const DeduzoLauncherCNetplayCallbacks* table);
void draw_netplay_host_modal(LauncherModel* model, const LauncherTheme& theme);
// A port typed by the player: digits only, 1..65535.
bool np_port_text_ok(const char* text);
// Whether "Create Lobby" may run: a port of digits in 1..65535, a known
// host address, a disc fit for netplay.
bool np_host_create_allowed(const LauncherModel* model);
