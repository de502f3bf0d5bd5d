// The netplay modals of the frame's modal pass.
#include "launcher/netplay_modals.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "imgui.h"
#include "launcher/launcher_modals.h"
#include "launcher/deduzo_moderation.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_udp_port.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"
#include "launcher/netplay_chat.h"
#include "launcher/netplay_helpers.h"
#include "launcher/netplay_rows.h"
#include "launcher/netplay_settings_file.h"

using launcher_values::copy_cut;

namespace {

// Opens the popup while the flag is set, centred when it appears; false
// when it is not shown this frame.
bool begin_modal(const char* title, uint8_t flag, float width)
{
    // The flag in the model decides whether the popup is open. The caller must call EndPopup only
    // when this function returns true.
    if (flag && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    launcher_center_next_window(ImGuiCond_Appearing);
    if (width > 0) ImGui::SetNextWindowSize(ImVec2(width, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    // The flag was cleared elsewhere while the popup was still up. BeginPopupModal has already
    // succeeded, so EndPopup must be called here before returning false.
    if (!flag) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

void status(LauncherModel* m, const char* text) { copy_cut(m->np_status, sizeof m->np_status, text); }

// Joins a lobby record; the service's answer as the status texts give it.
void join(LauncherModel* m, const NpLobbyRow& row, const char* password, bool direct)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    char bind[64];
    // The local UDP address to bind is settled before the service is asked, so a failure here
    // never reaches the lobby.
    if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) return status(m, "No free UDP port near 7778. Try again.");
    const int r = t->join_lobby(t->context, &row, password, bind);
    if (r == -2) return status(m, "Incorrect password.");
    if (r == -3)
        return status(m, direct ? "No response from that IP:port. Check the host is in the LAN waiting room, UDP is "
                                  "forwarded, and the firewall allows the game port."
                                : "No LAN/Direct IP lobby at that address.");
    if (r != 0)
        return status(m, direct ? "Could not join (lobby full, already started, or game/version mismatch)."
                                : "Could not join lobby.");
    // A "lan:" prefix marks a LAN or direct lobby, and the rest of the id is its address, kept for
    // the room. For other lobbies the address is emptied so that none is left from an earlier
    // room.
    const bool lan = strncmp(row.id, "lan:", 4) == 0;
    m->lan_room = lan;
    copy_cut(m->lan_room_address, sizeof m->lan_room_address, lan ? row.id + 4 : "");
    // A direct join builds its row by hand with no player count, so the model's own room size is
    // used. A listed row's count is taken only when it is above 1.
    m->room_players = !direct && row.max_players > 1 ? row.max_players : launcher_model_netplay_room_max_players(m, lan);
    // Both join modals draw this text, so an old error would otherwise show up again the next time
    // one opens.
    m->np_status[0] = 0;
    if (direct)
        m->np.join_direct_open = 0;
    else
        m->join_password_open = 0;
    ImGui::CloseCurrentPopup();
}

} // namespace

void draw_netplay_network_settings_modal(LauncherModel* m, const LauncherTheme& th)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t || !begin_modal("Network Settings", m->np.network_settings_open, 520)) return;
    ImGui::TextColored(iv(th.text_dim), "Lobby server URL");
    ImGui::SetNextItemWidth(440);
    // The field edits the model's own buffer as the player types. Cancel therefore has to put back
    // the address the service reports, or an empty text if it reports none.
    const bool enter = ImGui::InputText("##lobby_server_url", m->lobby_server, sizeof m->lobby_server,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        const char* current = t->server_label ? t->server_label(t->context) : nullptr;
        copy_cut(m->lobby_server, sizeof m->lobby_server, current ? current : "");
        // The flag and the popup have to be closed together: with the flag still set, begin_modal
        // would open the popup again on the next frame.
        m->np.network_settings_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const bool empty = !m->lobby_server[0];
    if (empty) ImGui::BeginDisabled();
    // Enter in the text field does not go through the disabled button, so the empty check is
    // repeated for it.
    if ((ImGui::Button("Save", ImVec2(120, 0)) || enter) && !empty) {
        // The service gets the new URL before np_connect_and_list runs, so that the connection and
        // listing use it.
        if (t->set_server_url) t->set_server_url(t->context, m->lobby_server);
        np_save_network_settings(m);
        np_connect_and_list(m);
        m->np.network_settings_open = 0;
        ImGui::CloseCurrentPopup();
    }
    if (empty) ImGui::EndDisabled();
    ImGui::EndPopup();
}

void draw_netplay_join_modal(LauncherModel* m, const LauncherTheme& th)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t || !begin_modal("Join Lobby", m->join_password_open, 0)) return;
    ImGui::SetNextItemWidth(320);
    ImGui::InputText("Password", m->join_password, sizeof m->join_password, ImGuiInputTextFlags_Password);
    if (m->np_status[0]) ImGui::TextColored(iv(th.danger), "%s", m->np_status);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        m->join_password_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Join", ImVec2(120, 0)) && m->netplay_enabled) {
        NpLobbyRow row{};
        // The row is read again by its index at the moment of the click. If the service no longer
        // gives one, nothing happens and the modal stays open.
        if (t->lobby_get && t->lobby_get(t->context, m->selected_lobby, &row) && t->join_lobby) {
            // join compares and copies the id as a C string, so it must be terminated first.
            row.id[sizeof row.id - 1] = 0;
            join(m, row, m->join_password, false);
        }
    }
    ImGui::EndPopup();
}

// The address only has to be non-empty, while the port must be digits in 1..65535. Whether a host
// answers there is learned only from the join itself.
bool np_join_direct_allowed(const LauncherModel* m) { return m->join_address[0] && np_port_text_ok(m->join_port); }

void draw_netplay_join_direct_modal(LauncherModel* m, const LauncherTheme& th)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t || !begin_modal("Join Direct", m->np.join_direct_open, 0)) return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
    ImGui::TextUnformatted("Join a LAN/Direct IP lobby by IP (or pick a LAN row from the lobby list after Refresh — "
                           "hosts announce via UDP broadcast). The host must create with LAN/Direct IP Only checked and "
                           "keep the waiting room open. Use their LAN IP on the same network, or their Public IP with UDP "
                           "port-forwarded to the host PC. Online (IDKV) lobbies: join from the server list instead.");
    ImGui::PopTextWrapPos();
    ImGui::SetNextItemWidth(280);
    ImGui::InputText("Host IP", m->join_address, sizeof m->join_address);
    ImGui::SetNextItemWidth(160);
    ImGui::InputText("Port", m->join_port, sizeof m->join_port, ImGuiInputTextFlags_CharsDecimal);
    ImGui::SetNextItemWidth(280);
    ImGui::InputText("Password (optional)", m->np.join_direct_password, sizeof m->np.join_direct_password,
                     ImGuiInputTextFlags_Password);
    if (m->np_status[0]) ImGui::TextColored(iv(th.danger), "%s", m->np_status);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        m->np.join_direct_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Worked out after the fields, so it reflects this frame's typing, and held in a constant so
    // that BeginDisabled and EndDisabled stay paired.
    const bool allowed = np_join_direct_allowed(m) && t->join_lobby;
    if (!allowed) ImGui::BeginDisabled();
    if (ImGui::Button("Join Direct", ImVec2(140, 0)) && allowed) {
        NpLobbyRow row{};
        // Builds the same "lan:" id that join recognises, from at most 20 characters of the
        // address and 5 of the port. The text is thus never longer than 30 characters. The rest of
        // the row stays zero.
        snprintf(row.id, sizeof row.id, "lan:%.20s:%.5s", m->join_address, m->join_port);
        join(m, row, m->np.join_direct_password, true);
    }
    if (!allowed) ImGui::EndDisabled();
    ImGui::EndPopup();
}

// The service is only required to be present here; the entries themselves come from the
// deduzo_moderation functions and are read anew each frame.
void draw_netplay_moderation_modal(LauncherModel* m, const LauncherTheme& th)
{
    if (!np_table(m) || !begin_modal("Ignored & Blocked", m->np.moderation_open, 520)) return;
    const int n = deduzo_moderation_count();
    if (n <= 0) {
        ImGui::TextColored(iv(th.text_dim), "Nobody is ignored or blocked.");
        ImGui::TextColored(iv(th.text_dim), "Right-click a player's name to add one.");
    } else {
        ImGui::TextColored(iv(th.text_dim), "Names are only labels -- the list follows the account, so renaming does "
                                            "not escape it.");
        if (ImGui::BeginTable("##mod_list", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
            ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("State", ImGuiTableColumnFlags_WidthFixed, 90);
            ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90);
            for (int i = 0; i < n; ++i) {
                char id[40], label[64];
                int level = 0;
                if (!deduzo_moderation_get(i, id, sizeof id, label, sizeof label, &level)) continue;
                // Every row has a button labelled "Remove", so the row index is pushed to give
                // each one its own ImGui id.
                ImGui::PushID(i);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                char shown[128];
                // An entry without a label still gets a row, so that it can be removed.
                emoji_display(label[0] ? label : "(unknown)", shown, sizeof shown);
                ImGui::TextUnformatted(shown);
                ImGui::TableNextColumn();
                // Level 2 is shown as blocked and any other level as ignored.
                ImGui::TextColored(iv(level == 2 ? th.danger : th.text_dim), "%s", level == 2 ? "Blocked" : "Ignored");
                ImGui::TableNextColumn();
                // The click is only remembered here, so that PopID runs before the break below and
                // the id stack stays balanced. EndTable is still reached after the break.
                const bool removed = ImGui::Button("Remove", ImVec2(84, 0));
                ImGui::PopID();
                if (removed) {
                    // Level 0 takes the entry off the list. The remaining rows are not drawn this
                    // frame, because their indices and the count n may no longer match; the next
                    // frame starts from a new count.
                    deduzo_moderation_set(id, label, 0);
                    break; // the list changed under us
                }
            }
            ImGui::EndTable();
        }
    }
    if (ImGui::Button("Close", ImVec2(120, 0))) {
        m->np.moderation_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
