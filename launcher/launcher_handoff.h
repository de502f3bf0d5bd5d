// The netplay hand-off: a launch record that a netplay front end left
// (its path in DEDUZO_NETPLAY_LAUNCH) is settled by the game's netplay
// service without opening the window, and the outcome is written beside
// the record as "<record>.status", one line of JSON.
#pragma once

#include <string>

#include "deduzo_launcher_c.h"

// DEDUZO_LAUNCHER_PLAY (0) when the match was taken, else
// DEDUZO_LAUNCHER_CLOSED (1) with the reason on standard error and in the
// status file. The settings are touched only on success.
int launcher_netplay_handoff(const char* record_path, DeduzoLauncherCSettings* settings,
                             const DeduzoLauncherCGameInfo* info, const char* media_path, char* out_path,
                             int out_size);
// The status line: {"ok":true} or {"ok":false,"why":"..."} and a line feed.
std::string launcher_handoff_status_json(bool ok, const char* why);
