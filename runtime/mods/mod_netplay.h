// The mod runtime's netplay commits: the reset to a vanilla session, the
// own-view commit (only features that change nothing shared), the direct
// session (the local plan's portable fingerprint becomes the session's),
// the lobby match (the host's offer adopted), the end of netplay that
// brings the offline selection back, and the title profile commit.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "mods/mod_lobby_offer.h"

namespace KelvaniteV4 {

struct ModResolution;

// The runtime's initialisation: no saved selection, no profile session.
void mod_netplay_on_initialize();

void mod_runtime_set_netplay_content_negotiation(bool enabled);
bool mod_runtime_netplay_content_negotiation();

bool mod_runtime_clear_for_netplay(std::string* error = nullptr);
bool mod_runtime_commit_netplay_view(const std::filesystem::path& image, std::string* error);
bool mod_runtime_commit_for_direct_netplay(const std::filesystem::path& image, std::string* error);
bool mod_runtime_commit_for_netplay(const std::filesystem::path& image, std::string* error);
void mod_runtime_end_netplay();

std::string mod_runtime_plan_fingerprint_portable();
bool mod_runtime_verify_session_plan_fp(std::string* error);
std::vector<std::string> mod_runtime_netplay_view_features(const ModResolution& plan);
bool mod_runtime_feature_host_only(const std::string& package, const std::string& feature);
bool mod_runtime_netplay_input_active();
bool mod_runtime_netplay_view_active();
// True while a selection saved before netplay waits to come back.
bool mod_runtime_netplay_selection_saved();

// The commit start-up runs for a netplay session: the profile commit (with
// the aspect mode from the match, else from the local display), else the
// own-view commit with negotiation off, else the lobby or direct commit.
bool mod_runtime_commit_netplay_session(const std::filesystem::path& image, int32_t local_width,
                                        int32_t local_height, std::string* error);

// The launcher's netplay commit: the profile commit, else a vanilla session
// with negotiation off, else the lobby (or direct) commit.
bool mod_runtime_commit_launcher_netplay(const std::filesystem::path& image, std::string* error);
// True from a netplay session's successful commit (start-up's or the
// launcher's) until mod_runtime_end_netplay or initialisation: live option
// changes then keep to host-only features.
bool mod_runtime_netplay_session_active();

// The title profile's commit, and the settings fingerprint of a host offer.
bool mod_runtime_commit_netplay(const std::filesystem::path& image, std::string* error);
bool mod_runtime_netplay_settings_fingerprint(const PsxLobbyMatchCaps& caps, std::string& fingerprint,
                                              std::string* error);

// Where the lobby's match record comes from (the lobby client's; tests
// hand their own). Null: the lobby client.
void mod_runtime_set_lobby_caps_source(PsxLobbyMatchCaps (*source)(void));
PsxLobbyMatchCaps mod_runtime_lobby_caps();

} // namespace KelvaniteV4
