// The host's side of netplay. This build has no netplay transport, lobby or
// rollback engine: every session query answers inactive and a start fails.
// What remains is the start-failure report, the orderly netplay exit, the
// present bookkeeping and the probes the controller port and the launcher
// ask.
#pragma once
#include "state/psx_netplay_config.h"

// The PSX_NETPLAY and PSX_NET_* overrides (psx_netplay_apply_env).
void netplay_apply_env(PsxNetplayConfig* config);
// Starts a session: -1, netplay cannot start in this build.
int netplay_start(const PsxNetplayConfig* config);
// Prints the start failure and returns its reason text.
const char* netplay_start_failure(int code, const PsxNetplayConfig* config);
// Ends a netplay session: the reason's text, then the orderly shut-down and
// exit code 0 (a lobby return needs a lobby this build lacks).
void netplay_soft_exit(const char* reason);
// The Start button of a player's device (players 0 and 1).
bool netplay_sdl_start_held(int player);
void netplay_note_present(void);
