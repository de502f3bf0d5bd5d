// The netplay pages' network settings file, "saves/netplay/network
// settings": the lobby server's address, the host address and port the
// player chose last. Read once per run by the lobby list, written whenever
// the address or port changes and after a lobby is created.
#pragma once
#include <stddef.h>

#include "launcher/launcher_model.h"

extern const char* const kNpNetworkSettingsPath;

struct NpNetworkSettings {
    char lobby_url[256];
    char preferred_ip[64];
    char preferred_port[16];
    bool has_url, has_ip, has_port;
};

// The file's text: lines of up to 319 characters (a longer one goes on as
// the next line), each cut at its first line feed and carriage return;
// "key=value" with the three exact keys; empty values and other lines are
// ignored; values are cut to their fields.
void np_parse_network_settings(const char* text, size_t size, NpNetworkSettings* out);
// Reads the file into the model (lobby server, host and preferred address,
// host port); false when there is no file.
bool np_load_network_settings(LauncherModel* model);
// Writes the three lines (the preferred address, else the host address),
// making "saves/netplay" first; the file is replaced whole.
bool np_save_network_settings(const LauncherModel* model);
