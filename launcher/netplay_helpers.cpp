// Netplay page helpers and the host modal.
#include "launcher/netplay_helpers.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_modals.h"
#include "launcher/deduzo_moderation.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_udp_port.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"
#include "launcher/netplay_rows.h"
#include "launcher/netplay_settings_file.h"

using launcher_values::copy_cut;

namespace {

// Shared by the check made before hosting and by the server's refusal, so both show the same words
// under the lobby name.
constexpr const char* kLobbyNameRejected = "That lobby name can't be used. Please rename the lobby.";

// One error code of the lobby service, matched by exact comparison, and the sentence shown in the
// status line for it.
struct CodeText {
    const char* code;
    const char* text;
};
// after "missing_endpoints" the relay codes are tried (see below)
const CodeText kFirstCodes[] = {
    {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
    {"need_players", "Need two players before starting."},
    {"missing_endpoints", "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
};
// Searched only when neither kFirstCodes nor the relay lookup knew the code, so a code the relay
// lookup answers never gets its text from here. A code missing here too is shown raw, except
// "cooldown".
const CodeText kLaterCodes[] = {
    {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", "Only the host can start the match."},
    {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy quarrowd main."},
    {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan",
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", "Game version does not match the lobby."},
    {"game_mismatch", "This lobby is for a different game."},
    {"peer_needs_mods",
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"peer_not_ready", "Cannot start yet: a player has not selected their copy of the game."},
    {"local_not_ready", "Cannot start yet: select your copy of the game first."},
    {"peer_needs_files",
     "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
    {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
};

// Why the last Create failed. It outlives the frame that set it, and is cleared by Cancel, by
// success and whenever the popup is not being drawn.
char s_host_create_status[160];
// With s_last_blocks, remembers whether the current connection has been given the block list and
// which list it was, so np_push_blocks can be called repeatedly without sending it again.
bool s_was_connected = false;
std::string s_last_blocks;

void status(LauncherModel* m, const char* text) { copy_cut(m->np_status, sizeof m->np_status, text); }


int room_limit(const LauncherModel* m, int lan) { return launcher_model_netplay_room_max_players(m, lan); }

} // namespace

// The gate for netplay calls: null when there is no model, netplay is off or no callbacks are set.
// Single callbacks may still be null, so callers test each one before use.
const DeduzoLauncherCNetplayCallbacks* np_table(const LauncherModel* m)
{
    return m && m->netplay_enabled ? m->netplay : nullptr;
}

// The account name wins when sign_in_state returns 2 and the name is not empty; otherwise the name
// from the settings is used. The pointer belongs to the callbacks or the model, so copy it to keep
// it.
const char* np_effective_name(const LauncherModel* m)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (t && t->sign_in_state && t->account_name && t->sign_in_state(t->context) == 2) {
        const char* a = t->account_name(t->context);
        if (a && *a) return a;
    }
    return m ? m->settings.player_name : "";
}

void np_open_name_modal(LauncherModel* m)
{
    if (!np_table(m)) return;
    // Fills the modal's own edit buffer; the name in the settings is not touched here.
    copy_cut(m->player_name, sizeof m->player_name, np_effective_name(m));
    m->name_modal_error[0] = 0;
    m->name_modal_open = 1;
}

// Rebuilds the list of up to eight distinct local addresses and chooses the advertised one. If
// nothing is found, host_ip becomes "Unavailable", which np_host_create_allowed refuses, and
// preferred_ip is kept so that a later refresh can return to it.
void np_refresh_host_ip(LauncherModel* m)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    m->host_address_count = 0;
    for (int i = 0; t->local_address_get && i < 8; ++i) {
        NpAddressRow row{};
        // The first index without an address ends the list, while an empty or repeated address is
        // only skipped. Eight reads can therefore give fewer than eight rows.
        if (!t->local_address_get(t->context, i, &row)) break;
        row.address[63] = row.label[63] = 0;
        if (!row.address[0]) continue;
        bool dup = false;
        for (int k = 0; k < m->host_address_count; ++k) dup |= strcmp(m->host_addresses[k].address, row.address) == 0;
        if (dup) continue;
        LauncherHostAddress& a = m->host_addresses[m->host_address_count++];
        copy_cut(a.address, sizeof a.address, row.address);
        copy_cut(a.label, sizeof a.label, row.label);
    }
    // With no usable row from the list, the single-address callback is asked instead, and its
    // answer becomes a list of one.
    if (m->host_address_count == 0) {
        if (!t->local_address) {
            copy_cut(m->host_ip, sizeof m->host_ip, "Unavailable");
            return;
        }
        char one[64] = {};
        t->local_address(t->context, one, sizeof one);
        one[63] = 0;
        if (one[0]) {
            copy_cut(m->host_addresses[0].address, 64, one);
            copy_cut(m->host_addresses[0].label, 64, "Local network");
            m->host_address_count = 1;
        }
    }
    if (m->host_address_count == 0) {
        copy_cut(m->host_ip, sizeof m->host_ip, "Unavailable");
        return;
    }
    // The user's earlier choice comes before the address now shown. If it is third in the list,
    // pick becomes 2; if it is gone, pick stays 0 and the first address replaces it in
    // preferred_ip as well. Nothing is saved to the settings file here.
    const std::string key = m->preferred_ip[0] ? m->preferred_ip : m->host_ip;
    int pick = 0;
    for (int k = 0; k < m->host_address_count; ++k)
        if (key == m->host_addresses[k].address) pick = k;
    copy_cut(m->host_ip, sizeof m->host_ip, m->host_addresses[pick].address);
    copy_cut(m->preferred_ip, sizeof m->preferred_ip, m->host_addresses[pick].address);
}

// Gets the server list going from either state: when connected it only refreshes, otherwise it
// starts a connection and also asks for the list. The host modal calls it too before creating an
// online lobby.
void np_connect_and_list(LauncherModel* m)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    // The name is handed over before connect is called. An empty one is held back, which is also
    // the state a rejected name leaves behind.
    if (t->set_player_name && m->settings.player_name[0]) t->set_player_name(c, m->settings.player_name);
    const bool connected = t->is_connected && t->is_connected(c);
    if (connected) {
        if (t->refresh_lobbies) t->refresh_lobbies(c);
        m->netplay_autostart = 1;
        return;
    }
    // An attempt already under way is left to finish instead of starting a second one.
    if (!(t->is_connecting && t->is_connecting(c)) && t->connect) t->connect(c);
    if (t->refresh_lobbies) t->refresh_lobbies(c);
    m->netplay_autostart = 1;
    status(m, "Connecting to lobby server\xE2\x80\xA6");
}

// Joins the selected row or reports why not. A locked lobby only opens the password prompt and
// nothing is joined here; for an open one the room fields of the model are set after the join call
// returns 0.
void np_join_selected(LauncherModel* m)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    if (m->selected_lobby < 0) return status(m, "Select a lobby from the server list.");
    // The row is read again by index at the time of the click, since the list may have shrunk
    // since it was selected.
    NpLobbyRow row{};
    if (!t->lobby_get || !t->lobby_get(t->context, m->selected_lobby, &row))
        return status(m, "Selected lobby is no longer available.");
    row.id[sizeof row.id - 1] = 0;
    if (row.locked) {
        m->join_password[0] = 0;
        m->join_password_open = 1;
        return;
    }
    if (!t->join_lobby) return;
    char bind[64];
    // The local UDP endpoint has to be ready first, because join_lobby takes it as an argument.
    if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) return status(m, "No free UDP port near 7778. Try again.");
    const int r = t->join_lobby(t->context, &row, "", bind);
    // -3 has its own message, as the player can fix it by joining from the server list; other
    // non-zero results share the general one.
    if (r == -3)
        return status(m, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
    if (r != 0) return status(m, "Could not join lobby.");
    // An id such as "lan:host:7777" marks a LAN room, and what follows the prefix, "host:7777", is
    // kept as its address. draw_lobby_room_panel later splits it into address and port.
    const bool lan = strncmp(row.id, "lan:", 4) == 0;
    m->lan_room = lan;
    copy_cut(m->lan_room_address, sizeof m->lan_room_address, lan ? row.id + 4 : "");
    // A row that reports 0 or 1 players gives no usable size, so the limit for this kind of room
    // stands in.
    m->room_players = row.max_players > 1 ? row.max_players : room_limit(m, lan);
}

void np_automatch_queue(LauncherModel* m, const char* queue)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t || !t->join_automatch) return;
    // Non-zero means failure. On success the status line is emptied so that an older error does
    // not stay on screen.
    if (t->join_automatch(t->context, queue)) {
        const char* e = t->automatch_error ? t->automatch_error(t->context) : nullptr;
        status(m, e && *e ? e : "Could not join the automatch queue.");
    } else {
        m->np_status[0] = 0;
    }
}

// Takes the pending error code, shows it once and clears it. The first match wins, in this order:
// the two name refusals, kFirstCodes, the relay texts, kLaterCodes, "cooldown", and last the raw
// code, so an unknown error still reaches the player.
void np_ingest_last_error(LauncherModel* m, const DeduzoLauncherCNetplayCallbacks* t)
{
    if (!m || !t || !t->last_error) return;
    const char* got = t->last_error(t->context);
    if (!got || !*got) return;
    // Copied because more callbacks run before the last use of the code.
    const std::string code = got;
    bool done = false;
    if (code == "name_rejected") {
        copy_cut(m->name_modal_error, sizeof m->name_modal_error, "That name can't be used. Please pick another one.");
        // Emptying the saved name keeps np_connect_and_list from sending the rejected one again.
        // The modal opens directly, so its error text survives; np_open_name_modal would clear it.
        m->settings.player_name[0] = 0;
        m->name_modal_open = 1;
        m->np.name_prompted = 1;
        done = true;
    } else if (code == "lobby_name_rejected") {
        // The host modal is reopened with the reason under the name field, where it stays until
        // the name is edited.
        copy_cut(m->lobby_name_error, sizeof m->lobby_name_error, kLobbyNameRejected);
        m->host_modal_open = 1;
        done = true;
    }
    for (const CodeText& c : kFirstCodes)
        if (!done && code == c.code) {
            status(m, c.text);
            done = true;
        }
    if (!done) {
        // The relay lookup is told whether a relay is in use, so its text can depend on that; a
        // missing callback counts as no relay.
        const int relay = t->relay_in_use && t->relay_in_use(t->context, 0) ? 1 : 0;
        if (const char* text = launcher_model_relay_error_text(code.c_str(), relay)) {
            status(m, text);
            done = true;
        }
    }
    for (const CodeText& c : kLaterCodes)
        if (!done && code == c.code) {
            status(m, c.text);
            done = true;
        }
    if (!done && code == "cooldown") {
        const char* e = t->automatch_error ? t->automatch_error(t->context) : nullptr;
        status(m, (std::string("Matchmaking: ") + (e && *e ? e : "Cooldown For Declining")).c_str());
        done = true;
    }
    if (!done) {
        status(m, ("Lobby error: " + code).c_str());
    }
    // Clearing comes last and for every code, shown in a modal or not; otherwise the same error
    // would be handled again on the next call.
    if (t->clear_error) t->clear_error(t->context);
}

// Picks up a match start from the service. The game copy is checked first and the lobby's mods are
// committed next; only when both succeed is the launch stored and launch_action set.
void np_try_launch(LauncherModel* m)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t || !t->take_launch) return;
    DeduzoLauncherCNetplayLaunch launch{};
    if (!t->take_launch(t->context, &launch) || !launch.valid) return;
    // The word for the game copy in the messages; null or empty falls back to "ROM".
    const char* word = m->media_word && *m->media_word ? m->media_word : "ROM";
    // A refusal also calls launch_done, so the service is told that this launch has been dealt
    // with.
    if (!launcher_model_can_launch(m)) {
        fprintf(stderr, "netplay: launch refused: no verified %s selected\n", word);
        char text[160];
        snprintf(text, sizeof text, "Cannot start: select your %s first.", word);
        status(m, text);
        if (t->launch_done) t->launch_done(t->context);
        return;
    }
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    // Runs before anything is stored, so a failed commit leaves netplay_launch and launch_action
    // as they were. A provider without this callback has nothing to commit and the launch goes on.
    if (p && p->commit_netplay && !p->commit_netplay(p->context, launcher_model_rom_path(m))) {
        mod_note_error(m);
        status(m, (std::string("Cannot start: ") +
                   (m->mod_status[0] ? m->mod_status : "this lobby's mods could not be applied on this machine."))
                      .c_str());
        return;
    }
    // The details are in place before launch_action asks for the start.
    m->settings.netplay_launch = launch;
    if (t->launch_done) t->launch_done(t->context);
    m->launch_action = 1;
}

// Sends the blocked players once per connection and again when the list changes. While
// disconnected it only drops the flag, so the next connection gets the list even if it is the
// same.
void np_push_blocks(LauncherModel* m)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t || !t->push_blocked) return;
    std::string list(10496, '\0');
    deduzo_moderation_blocked_list(&list[0], list.size());
    // Cuts the zero-filled buffer down to its text. Without this the string would keep all 10496
    // characters, padding included, in the comparison and in s_last_blocks.
    list.resize(strlen(list.c_str()));
    if (t->is_connected && t->is_connected(t->context)) {
        if (s_was_connected && list == s_last_blocks) return;
        s_was_connected = true;
        s_last_blocks = list;
        t->push_blocked(t->context, list.c_str());
    } else {
        s_was_connected = false;
    }
}

// Forgets what was sent, so the next np_push_blocks on a live connection sends the list whatever
// it holds.
void np_reset_block_push(void)
{
    s_was_connected = false;
    s_last_blocks.clear();
}

// A read-only input instead of plain text lets the player select and copy the value. The frame is
// darkened to 65% and has the same colour in all three states, so it does not react like an
// editable field.
void np_copyable_readonly_input(const char* id, char* buffer, size_t size, const LauncherTheme& th)
{
    ImVec4 f = iv(th.frame);
    f.x *= 0.65f;
    f.y *= 0.65f;
    f.z *= 0.65f;
    ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, f);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, f);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, f);
    ImGui::InputText(id, buffer, size, ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor(4);
}

// An invisible button takes the click and the card is painted over the same rectangle, so the
// button must come first for its hover state to choose the colours. Returns true on the frame of
// the click.
bool np_mode_card(const LauncherTheme& th, const char* id, const char* title, const char* description, float width,
                  bool highlighted)
{
    ImGui::PushID(id);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, 150));
    // Focus counts like hover, which shows keyboard and gamepad users where they are.
    const bool hot = ImGui::IsItemHovered() || ImGui::IsItemFocused();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + width, p.y + 150);
    dl->AddRectFilled(p, q, ImGui::GetColorU32(iv(hot ? th.card : th.panel)), 10);
    dl->AddRect(p, q, ImGui::GetColorU32(iv(hot ? (highlighted ? th.accent : th.focus) : th.border)), 10, 0,
                hot ? 2.0f : 1.0f);
    dl->AddText(ImVec2(p.x + 20, p.y + 18), ImGui::GetColorU32(iv(highlighted ? th.link : th.text)), title);
    dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(p.x + 20, p.y + 50), ImGui::GetColorU32(iv(th.text_dim)),
                description, nullptr, width - 48);
    // Drawing through the draw list does not move the cursor, so the next item is placed by hand,
    // 14 pixels below the card and at its left edge.
    ImGui::SetCursorScreenPos(ImVec2(p.x, q.y + 14));
    ImGui::PopID();
    return clicked;
}

// A LAN room shows the address, port and public address a friend needs to join directly, and
// returns; any other room shows the lobby server and, when there is one, the relay.
void draw_lobby_room_panel(LauncherModel* m, const LauncherTheme& th, const DeduzoLauncherCNetplayCallbacks* t)
{
    ImGui::TextColored(iv(th.link), "ROOM");
    const float w = ImGui::GetContentRegionAvail().x;
    if (m->lan_room) {
        char address[64], port[16];
        const char* colon = strrchr(m->lan_room_address, ':');
        // Splits at the last colon, so colons inside the address stay with it. "host:7801" gives
        // "host" and "7801"; "host:" and plain "host" both give port "7777". A colon in first
        // place is not taken as a separator.
        if (colon && colon != m->lan_room_address) {
            const size_t n = std::min<size_t>(size_t(colon - m->lan_room_address), sizeof address - 1);
            memcpy(address, m->lan_room_address, n);
            address[n] = 0;
            copy_cut(port, sizeof port, colon[1] ? colon + 1 : "7777");
        } else {
            copy_cut(address, sizeof address, m->lan_room_address);
            copy_cut(port, sizeof port, "7777");
        }
        // The panel is drawn every frame, so the lookup is made once. The flag is set before the
        // call, which means a failure shows "Unavailable" and is not retried while the flag stays
        // set.
        if (!m->public_ip_queried) {
            m->public_ip_queried = 1;
            char got[64] = {};
            const bool ok = t && m->netplay_enabled && t->public_address && t->public_address(t->context, got, 64) > 0;
            got[63] = 0;
            copy_cut(m->public_ip, sizeof m->public_ip, ok && got[0] ? got : "Unavailable");
        }
        ImGui::TextColored(iv(th.text_dim), "LAN IP Address");
        ImGui::SameLine(w - 96);
        ImGui::TextColored(iv(th.text_dim), "Port");
        ImGui::SetNextItemWidth(w - 96 - 8);
        np_copyable_readonly_input("##lobby_ip", address, sizeof address, th);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(96);
        np_copyable_readonly_input("##lobby_port", port, sizeof port, th);
        ImGui::TextColored(iv(th.text_dim), "Public IP Address");
        ImGui::SetNextItemWidth(w - ImGui::GetFrameHeight() - 8);
        np_copyable_readonly_input("##lobby_public_ip", m->public_ip, sizeof m->public_ip, th);
        ImGui::SameLine();
        // Only something to hover for the help text; a click on it does nothing.
        ImGui::Button("?", ImVec2(ImGui::GetFrameHeight(), ImGui::GetFrameHeight()));
        if (ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(360);
            ImGui::TextUnformatted(
                "Direct IP over the internet needs UDP port forwarding on your router.\n\n1. On your router, forward the "
                "Port shown above (UDP) from the Public IP Address to this PC's LAN IP Address.\n2. Remote friends Join "
                "Direct with your Public IP and that Port.\n3. Players on your local network can keep using the LAN IP "
                "Address.\n\nRouter menus differ (Port Forwarding, Virtual Server, or NAT). Leave the lobby open while "
                "they connect.");
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
        return;
    }
    ImGui::TextColored(iv(th.text_dim), "Lobby Server");
    char server[256];
    const char* label = t && t->server_label ? t->server_label(t->context) : nullptr;
    // The service's label comes first, then the configured server, then a fixed text. The copy is
    // needed because the input takes a writable buffer.
    copy_cut(server, sizeof server, label && *label ? label : m->lobby_server[0] ? m->lobby_server : "lobby server");
    ImGui::SetNextItemWidth(-1);
    np_copyable_readonly_input("##lobby_server", server, sizeof server, th);
    if (t && t->relay_info) {
        char info[200] = {};
        // The comma expression ends the text at its last byte before testing whether it is empty,
        // and runs only when the callback returned more than 0.
        if (t->relay_info(t->context, info, sizeof info) > 0 && (info[199] = 0, info[0])) {
            copy_cut(m->relay_info_text, sizeof m->relay_info_text, info);
            ImGui::TextColored(iv(th.text_dim), "Match Relay");
            ImGui::TextWrapped("%s", m->relay_info_text);
        }
    }
}

// Accepts one to five digits with a value from 1 to 65535. Signs and blanks fail the digit test,
// "65536" and "0" fail the range, and "00080" passes as 80. The length limit keeps strtol far from
// overflow.
bool np_port_text_ok(const char* p)
{
    if (!p || !*p || strlen(p) > 5) return false;
    for (const char* c = p; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    const long v = strtol(p, nullptr, 10);
    return v >= 1 && v <= 65535;
}

// Enables the Create button. The two words compared are placeholders shown in host_ip when there
// is no address, and must match the text written there exactly.
bool np_host_create_allowed(const LauncherModel* m)
{
    return np_port_text_ok(m->host_port) && m->host_ip[0] && strcmp(m->host_ip, "Unavailable") != 0 &&
           strcmp(m->host_ip, "Detecting...") != 0 && launcher_model_netplay_disc_ok(m);
}

// Drawn every frame. host_modal_open asks for the popup, while ImGui keeps its own open state, so
// each way out has to clear the flag and close the popup; with the flag left set it would open
// again on the next frame.
void draw_netplay_host_modal(LauncherModel* m, const LauncherTheme& th)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    if (m->host_modal_open && !ImGui::IsPopupOpen("Host Lobby")) ImGui::OpenPopup("Host Lobby");
    launcher_center_next_window(ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(520, 0));
    // Also reached while the popup is closed, so an old failure text is gone when it opens again.
    // EndPopup must not be called on this path.
    if (!ImGui::BeginPopupModal("Host Lobby", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        s_host_create_status[0] = 0;
        return;
    }
    ImGui::TextColored(iv(th.text_dim), "Lobby name");
    ImGui::SetNextItemWidth(430);
    // The first edit removes the refusal, as it was about the previous name.
    if (ImGui::InputText("##host_lobby_name", m->lobby_name, sizeof m->lobby_name))
        m->lobby_name_error[0] = 0;
    else if (m->lobby_name_error[0]) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 430);
        ImGui::TextColored(iv(th.danger), "%s", m->lobby_name_error);
        ImGui::PopTextWrapPos();
    }
    const bool kinds = t->lobby_kind_offered && t->lobby_kind_offered(c);
    int kind = 0;
    if (kinds) {
        kind = t->lobby_kind ? t->lobby_kind(c) : 0;
        const char* names[2] = {"Standard \xE2\x80\x94 1 console, 2 players", "DUR-Ezuz \xE2\x80\x94 2 consoles, 4 players"};
        ImGui::TextColored(iv(th.text_dim), "Lobby Type");
        ImGui::SetNextItemWidth(220);
        if (ImGui::BeginCombo("##host_lobby_kind", names[kind == 1 ? 1 : 0])) {
            for (int k = 0; k < 2; ++k)
                if (ImGui::Selectable(names[k], kind == k) && t->set_lobby_kind) {
                    t->set_lobby_kind(c, k);
                    kind = k;
                }
            ImGui::EndCombo();
        }
        if (kind == 1) {
            ImGui::SameLine();
            ImGui::TextColored(iv(th.text_dim), "P1/P2 on console A, P3/P4 on console B");
        }
        // A lobby kind fixes the room size on every frame, which is why the player combo below is
        // disabled when kinds are offered.
        m->room_max_players = kind == 1 ? 4 : 2;
    }
    const int limit = room_limit(m, m->host_lan), online = room_limit(m, 0), count = limit < 8 ? limit : 8;
    // With a limit below 3 the only choice is two players, so there is nothing to pick.
    const bool disabled = kinds || limit < 3;
    // Brings a size kept from another mode into range: 6 in a room limited to 4 becomes 4, and a
    // limit below 2 still gives 2.
    m->room_max_players = launcher_values::clamp(m->room_max_players, 2, 8);
    if (m->room_max_players > limit) m->room_max_players = limit < 2 ? 2 : limit;
    ImGui::TextColored(iv(th.text_dim), "Max Players");
    if (disabled) ImGui::BeginDisabled();
    ImGui::SetNextItemWidth(140);
    char preview[8];
    snprintf(preview, sizeof preview, "%d", m->room_max_players);
    if (ImGui::BeginCombo("##host_max_players", preview)) {
        for (int n = 2; n <= count; ++n) {
            char item[8];
            snprintf(item, sizeof item, "%d", n);
            if (ImGui::Selectable(item, n == m->room_max_players)) {
                m->room_max_players = n;
                if (t->multitap_for_players) {
                    // The service may tie the multitap to the player count. A negative answer
                    // leaves the current setting alone.
                    const int tap = t->multitap_for_players(c, n);
                    if (tap >= 0) m->lobby_multitap = tap ? 1 : 0;
                }
            }
        }
        ImGui::EndCombo();
    }
    if (disabled) ImGui::EndDisabled();
    ImGui::SameLine();
    // Tells the host that the smaller choice comes from LAN mode and that an online lobby would
    // seat more.
    if (m->host_lan && count < online && !kinds) {
        ImGui::TextColored(iv(th.text_dim), "(LAN / Direct IP rooms are %d-player)", count);
        ImGui::TextColored(iv(th.text_dim), "Host online for up to %d players.", online);
    } else if (disabled) {
        ImGui::TextColored(iv(th.text_dim), "%s",
                           kinds ? (kind == 1 ? "(set by lobby type)" : "(one console seats 2)") : "(this game is 2-player)");
    }
    if (!m->host_lan && t->allow_spectators && t->set_allow_spectators) {
        bool spect = t->allow_spectators(c) != 0;
        if (ImGui::Checkbox("Allow Spectators", &spect)) t->set_allow_spectators(c, spect ? 1 : 0);
        ImGui::SameLine();
        ImGui::TextColored(iv(th.text_dim), "up to %d, on top of the players", 4);
    }
    if (ImGui::BeginTable("##host_lan_conn", 2)) {
        ImGui::TableSetupColumn("ip", ImGuiTableColumnFlags_WidthFixed, 300);
        ImGui::TableSetupColumn("port", ImGuiTableColumnFlags_WidthFixed, 120);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextColored(iv(th.text_dim), "Advertised IP Address");
        ImGui::TableNextColumn();
        ImGui::TextColored(iv(th.text_dim), "Port");
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(-1);
        // With one address or none there is no choice, so a field to copy from replaces the combo.
        if (m->host_address_count < 2) {
            np_copyable_readonly_input("##host_ip", m->host_ip, sizeof m->host_ip, th);
        } else if (ImGui::BeginCombo("##host_ip", m->host_ip)) {
            for (int k = 0; k < m->host_address_count && k < 8; ++k) {
                const LauncherHostAddress& a = m->host_addresses[k];
                char item[140];
                if (a.label[0])
                    snprintf(item, sizeof item, "%s (%s)", a.label, a.address);
                else
                    snprintf(item, sizeof item, "%s", a.address);
                ImGui::PushID(k);
                if (ImGui::Selectable(item, strcmp(a.address, m->host_ip) == 0)) {
                    copy_cut(m->host_ip, sizeof m->host_ip, a.address);
                    // Also becomes the preferred address, so np_refresh_host_ip picks it again,
                    // and is saved at once.
                    copy_cut(m->preferred_ip, sizeof m->preferred_ip, a.address);
                    np_save_network_settings(m);
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(-1);
        ImGui::InputText("##host_port", m->host_port, sizeof m->host_port, ImGuiInputTextFlags_CharsDecimal);
        // Saved when the field is left after a change, not on every key, so half-typed ports are
        // not written.
        if (ImGui::IsItemDeactivatedAfterEdit()) np_save_network_settings(m);
        ImGui::EndTable();
    }
    ImGui::TextColored(iv(th.text_dim), "Password (optional)");
    ImGui::SetNextItemWidth(430);
    ImGui::InputText("##host_password", m->host_password, sizeof m->host_password, ImGuiInputTextFlags_Password);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        m->host_modal_open = 0;
        s_host_create_status[0] = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Tested once and kept, so BeginDisabled and EndDisabled stay paired.
    const bool allowed = np_host_create_allowed(m);
    if (!allowed) ImGui::BeginDisabled();
    const bool create = ImGui::Button("Create Lobby", ImVec2(150, 0));
    if (!allowed) ImGui::EndDisabled();
    // Disabled items normally report no hover, so the flag is needed to explain a greyed-out
    // button. Only the disc check has an explanation here.
    if (!launcher_model_netplay_disc_ok(m) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", m->disc_verdict.note[0] ? m->disc_verdict.note : "Mount the supported .cue dump for netplay.");
    // The checks run from cheap to costly, and the first failure sets `stop`, which skips the rest
    // and leaves the modal open with its reason.
    if (create) {
        bool stop = false;
        // An empty name is not checked, because the default "Netplay Lobby" is used for it.
        if (t->name_rejected && m->lobby_name[0] && t->name_rejected(c, m->lobby_name)) {
            copy_cut(m->lobby_name_error, sizeof m->lobby_name_error, kLobbyNameRejected);
            stop = true;
        }
        if (!stop && !launcher_model_netplay_disc_ok(m)) {
            copy_cut(s_host_create_status, sizeof s_host_create_status,
                     m->disc_verdict.note[0] ? m->disc_verdict.note : "Disc TOC not valid for netplay.");
            stop = true;
        }
        if (!stop && t->host_lobby) {
            // An online lobby needs the server connection started first; a LAN lobby does not.
            if (!m->host_lan) np_connect_and_list(m);
            char endpoint[96];
            snprintf(endpoint, sizeof endpoint, "%s:%s", m->host_ip[0] ? m->host_ip : "127.0.0.1",
                     m->host_port[0] ? m->host_port : "7777");
            int port = launcher_endpoint_port(endpoint);
            char port_text[16];
            snprintf(port_text, sizeof port_text, "%d", port);
            // Online, a busy port may be replaced: if 7777 is taken and 7779 is found, the
            // endpoint is rewritten to 7779 while port_text keeps 7777 for the messages.
            if (!m->host_lan) {
                const int free_port = launcher_udp_find_free_port(port, 32);
                if (free_port < 0 ||
                    (free_port != port && launcher_endpoint_set_port(endpoint, sizeof endpoint, free_port) != 0)) {
                    snprintf(s_host_create_status, sizeof s_host_create_status, "No free UDP port near %s. Try again.",
                             port_text);
                    stop = true;
                }
            } else if (!launcher_udp_port_available(port)) {
                // A LAN port is refused instead of moved, since guests join by typing the address
                // and port the host gives them.
                snprintf(s_host_create_status, sizeof s_host_create_status,
                         "Port %s is already in use. Choose a different port for this LAN lobby.", port_text);
                stop = true;
            }
            if (!stop) {
                const int lim = room_limit(m, m->host_lan);
                const int players = std::min(lim, launcher_values::clamp(m->room_max_players, 2, 8));
                m->room_max_players = players;
                // Multitap, prediction and delay are handed over before host_lobby creates the
                // lobby; each is skipped if its callback is missing.
                if (t->set_multitap) t->set_multitap(c, m->lobby_multitap);
                if (t->set_input_prediction) t->set_input_prediction(c, m->lobby_input_prediction);
                if (t->set_input_delay) t->set_input_delay(c, m->lobby_input_delay);
                const int r = t->host_lobby(c, m->lobby_name[0] ? m->lobby_name : "Netplay Lobby", endpoint,
                                            m->host_password, &m->settings, m->host_lan, players);
                // The port can still be taken between the check above and the real bind, so -4
                // repeats the port message for the current mode.
                if (r == -4) {
                    if (m->host_lan)
                        snprintf(s_host_create_status, sizeof s_host_create_status,
                                 "Port %s is already in use. Choose a different port for this LAN lobby.", port_text);
                    else
                        snprintf(s_host_create_status, sizeof s_host_create_status,
                                 "No free UDP port near %s. Try again.", port_text);
                } else if (r != 0) {
                    copy_cut(s_host_create_status, sizeof s_host_create_status, "Could not create lobby.");
                } else {
                    // Read back from the endpoint, so a replaced port is the one shown and saved.
                    snprintf(m->host_port, sizeof m->host_port, "%d", launcher_endpoint_port(endpoint));
                    copy_cut(m->lan_room_address, sizeof m->lan_room_address, endpoint);
                    copy_cut(m->preferred_ip, sizeof m->preferred_ip, m->host_ip);
                    np_save_network_settings(m);
                    m->room_players = players;
                    s_host_create_status[0] = 0;
                    // A lobby meant to be online counts as a LAN room if the server is not
                    // connected at this moment, or if that cannot be asked; the room panel then
                    // shows the direct address.
                    m->lan_room = m->host_lan ? 1 : (t->is_connected ? (t->is_connected(c) == 0) : 1);
                    m->host_modal_open = 0;
                    ImGui::CloseCurrentPopup();
                }
            }
        }
    }
    // Drawn after the Create handling, so a new failure shows in the same frame.
    if (s_host_create_status[0]) ImGui::TextColored(iv(th.danger), "%s", s_host_create_status);
    ImGui::EndPopup();
}
