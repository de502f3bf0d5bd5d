// The netplay pages and their modals.
#include "launcher/netplay_pages.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "launcher/deduzo_moderation.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_modals.h"
#include "launcher/launcher_pick.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_mod_resources.h"
#include "launcher/launcher_mod_visibility.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"
#include "launcher/launcher_widgets.h"
#include "launcher/netplay_chat.h"
#include "launcher/netplay_helpers.h"
#include "launcher/netplay_rows.h"
#include "launcher/netplay_settings_file.h"

using launcher_values::clamp;
using launcher_values::copy_cut;

namespace {

// One reason a message can be reported for: the key goes to the service's send_report call, the
// label is what the combo shows.
struct Reason {
    const char* key;
    const char* label;
};
// Indexed by report_reason, 0 to 6. The bound 6 and the loop count 7 are written out in
// draw_netplay_report_modal, so a row added or removed here needs both changed there.
const Reason kReasons[7] = {{"harassment", "Harassment"},   {"hate_speech", "Hate speech"},
                            {"threats", "Threats"},         {"sexual_content", "Sexual content"},
                            {"spam", "Spam"},               {"cheating_claim", "Cheating claim"},
                            {"other", "Something else"}};

constexpr const char* kOnlineSignIn =
    "Find players on the lobby server. Sign in with Discord so your name is yours across sessions.";
// Shown when the host drags their own row onto a spectator seat.
constexpr const char* kHostSpectating = "This room cannot run the match with the host in the spectator table.";

// ImGui time at which the mode page first saw sign-in state 1, or 0 while no such check is being
// timed. It keeps the Online card from staying disabled for longer than five seconds.
double s_quiet_signin_since = 0;
// Set on the first draw of the lobby list and not cleared here, so the saved network settings are
// loaded once per run.
bool s_settings_loaded = false;
// Whether the host's delay and prediction fields have been read from the service since the room
// was entered or its settings were opened. While it is set, the host's own edits are left alone.
// Entering or leaving the room view and pressing the footer's settings button clear it.
bool s_lobby_settings_synced = false;
// ImGui time until which seat swap requests open no popup; "Keep my seat" sets it, and draw_lobby
// shows the seconds left.
double s_swap_decline_until = 0;
// Remembers "Later" in the game copy modal, which would otherwise reopen on the next frame. It is
// cleared once the game can launch and when the player leaves through the footer.
bool s_lobby_rom_dismissed = false;

// Tolerates a missing profile or a profile without an id; both count as not PSX. It gates the
// memory card badge and the BIOS note.
bool is_psx(const LauncherModel* m) { return m->profile && m->profile->id && strcmp(m->profile->id, "psx") == 0; }

// np_status is more than display text: draw_netplay looks for the prefix "Connecting" to tell a
// pending connection from other messages. A text that starts with that word will be cleared or
// replaced there.
void status(LauncherModel* m, const char* text) { copy_cut(m->np_status, sizeof m->np_status, text); }

// The text goes through "%s", so a percent sign in a player's name or a server's text is not read
// as a format.
void muted(const LauncherTheme& th, const char* text) { ImGui::TextColored(iv(th.text_dim), "%s", text); }

// Draws text wrapped at the given width from the cursor; a width of 0 wraps at the edge of the
// window instead.
void wrapped(const LauncherTheme& th, const LauncherColor& c, float width, const char* text)
{
    // ImGui takes the wrap position as an x within the window, not as a width, so the cursor is
    // added: at x 20 a width of 360 wraps at 380.
    ImGui::PushTextWrapPos(width > 0 ? ImGui::GetCursorPosX() + width : 0.0f);
    ImGui::TextColored(iv(c), "%s", text);
    ImGui::PopTextWrapPos();
}

// Lets the player choose among the views the model offers. With no views or a single one there is
// nothing to choose and nothing is drawn.
void view_size_choice(LauncherModel* m)
{
    if (!m->netplay_views || m->netplay_view_count <= 1) return;
    int& index = m->settings.netplay_view;
    // The saved index may come from a longer list, so it is brought into range before it indexes
    // the names. With 3 views a stored 5 becomes 2, and since index is a reference the setting
    // itself is corrected.
    index = clamp(index, 0, m->netplay_view_count - 1);
    ImGui::SetNextItemWidth(200);
    if (ImGui::BeginCombo("Your display##netplay_view", m->netplay_views[index])) {
        for (int i = 0; i < m->netplay_view_count; ++i)
            if (ImGui::Selectable(m->netplay_views[i], i == index)) index = i;
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Only changes your view. Other players can use a different size.");
    ImGui::Spacing();
}

// Runs text through emoji_display into a buffer of the given size, then trims the string to its
// first terminator. The result is a temporary: using its c_str() inside the same call is fine, but
// keeping that pointer past the statement is not.
std::string display(const char* text, size_t size)
{
    std::string out(size, '\0');
    emoji_display(text, &out[0], size);
    out.resize(strlen(out.c_str()));
    return out;
}

// Switches to online mode and to the view that leaving a room also returns to. Clearing
// list_started makes the next draw_netplay connect and list, and the "Connecting" text set here is
// what that function later clears or turns into a failure.
void go_online(LauncherModel* m)
{
    m->np.mode = 2;
    m->np.list_started = 0;
    status(m, "Connecting to lobby server\xE2\x80\xA6");
    launcher_model_set_view(m, 3);
}

} // namespace

// ---- mode page ----

void draw_netplay_mode_page(LauncherModel* m, const LauncherTheme& th)
{
    // Without a service table the page draws nothing. Otherwise it offers two cards: LAN goes
    // straight to the list, while online may first pass through sign-in, depending on the
    // service's sign-in state.
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    view_size_choice(m);
    // The service is pumped before its sign-in state is read, so the cards reflect what this pump
    // took in.
    if (t->pump) t->pump(c);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Sizes two cards for one row. At 1000 wide each is 420; at 800 each is (800 - 30) / 2 = 385,
    // and both with the 24 gap take 794, which still fits.
    const float w = avail > 900 ? 420 : (avail - 30) * 0.5f;
    ImGui::TextColored(iv(th.link), "NETPLAY");
    wrapped(th, th.text_dim, std::min(760.0f, avail),
            "How do you want to play? You can change this any time by coming back here.");
    ImGui::Dummy(ImVec2(0, 18));
    // The second card and the line below both are placed from this saved corner, so they do not
    // depend on where drawing a card leaves the cursor.
    const ImVec2 top = ImGui::GetCursorPos();
    if (np_mode_card(th, "lan", "LAN / Direct IP",
                     "Play with someone on your network, or connect straight to an address they give you. No account, "
                     "no lobby server.",
                     w, false)) {
        // Clearing list_started makes the list page start again in the new mode instead of keeping
        // rows fetched for the other one.
        m->np.list_started = 0;
        m->np.mode = 1;
        m->np_status[0] = 0;
        launcher_model_set_view(m, 3);
    }
    ImGui::SetCursorPos(ImVec2(top.x + w + 24, top.y));
    const bool known = t->sign_in_state != nullptr;
    // Sign-in counts as offered only when the service can report a state, can start a sign-in and
    // says it is available. If one of these is missing, the online card leads straight to the list
    // as a guest.
    const bool offered = known && t->sign_in && t->sign_in_available && t->sign_in_available(c);
    // As used below, 1 is a check still running, 2 is signed in and 3 is a failed or refused
    // sign-in that may carry a message. Without the callback the state is 0.
    const int state = known ? t->sign_in_state(c) : 0;
    bool checking = false, still = false;
    const char* text = "Find players on the lobby server. This server does not offer sign-in, so you will play as a guest.";
    if (offered && state == 1) {
        // The clock starts on the first frame that sees state 1. If that is at 12.0 s, the card
        // stays disabled until 17.0 s; after that the player may go on even though the check is
        // still running.
        if (s_quiet_signin_since == 0) s_quiet_signin_since = ImGui::GetTime();
        checking = ImGui::GetTime() - s_quiet_signin_since < 5.0;
        still = !checking;
        text = checking ? "Checking your saved sign-in\xE2\x80\xA6" : kOnlineSignIn;
    } else {
        // Forgetting the start time gives the next check its own full five seconds.
        s_quiet_signin_since = 0;
        if (offered) text = kOnlineSignIn;
    }
    // checking is not changed between here and EndDisabled, so the pair stays balanced even when
    // the click handler switches the view.
    if (checking) ImGui::BeginDisabled();
    if (np_mode_card(th, "online", "Online Netplay", text, w, true)) {
        // A player who could sign in but has not is sent to view 9 first; one who is signed in, or
        // who cannot sign in here, goes to the list.
        if (offered && state != 2)
            launcher_model_set_view(m, 9);
        else
            go_online(m);
    }
    if (checking) ImGui::EndDisabled();
    ImGui::SetCursorPos(ImVec2(top.x, top.y + 190));
    if (offered && state == 2) {
        muted(th, "Signed in as");
        ImGui::SameLine(0, 6);
        const char* a = t->account_name ? t->account_name(c) : nullptr;
        ImGui::TextColored(iv(th.ok), "%s", display(a ? a : "", 128).c_str());
    } else if (checking) {
        muted(th, "Checking your saved sign-in\xE2\x80\xA6");
    } else if (still) {
        muted(th, "Still checking your saved sign-in \xE2\x80\x94 you can continue as a guest.");
    } else if (offered && state == 3) {
        const char* e = t->sign_in_message ? t->sign_in_message(c) : nullptr;
        char line[400];
        // The dash and the message are both left out when the service gives no reason, leaving
        // just "Not signed in".
        snprintf(line, sizeof line, "Not signed in%s%s", e && *e ? " \xE2\x80\x94 " : "", e && *e ? e : "");
        wrapped(th, th.danger, 760, line);
    }
}

// ---- player name modal ----

void draw_netplay_player_modal(LauncherModel* m, const LauncherTheme& th)
{
    // The modal edits m->player_name, a working copy. Only Save carries it on to the settings or
    // the service; Cancel puts the name in effect back.
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    // name_modal_open is the request and the popup follows it. Each way out must clear the flag as
    // well as close the popup, or this line would open it again on the next frame.
    if (m->name_modal_open && !ImGui::IsPopupOpen("Player Name")) ImGui::OpenPopup("Player Name");
    launcher_center_next_window(ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Player Name", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const char* label = "Player name";
    bool signed_in = false;
    // The account section appears only when the service can report a state and says sign-in is
    // available. Otherwise the modal is just a name field and the name is saved locally.
    if (t->sign_in_state && t->sign_in_available && t->sign_in_available(c)) {
        const int state = t->sign_in_state(c);
        if (state == 2) {
            const char* a = t->account_name ? t->account_name(c) : nullptr;
            muted(th, "Signed in as");
            ImGui::SameLine();
            ImGui::TextColored(iv(th.ok), "%s", display(a && *a ? a : "Signed in", 128).c_str());
            ImGui::Separator();
            label = "Display name (other players see this)";
            signed_in = true;
        } else if (state == 1) {
            ImGui::TextColored(iv(th.link), "Waiting for Discord\xE2\x80\xA6");
            wrapped(th, th.text_dim, 360,
                    "Finish signing in on the page that opened in your browser, then come back here.");
            ImGui::Separator();
        } else {
            wrapped(th, th.text_dim, 360,
                    "Sign in with Discord so your name is yours across sessions. Optional \xE2\x80\x94 you can play as "
                    "a guest.");
            if (ImGui::Button("Sign in with Discord", ImVec2(200, 0)) && t->sign_in) {
                t->sign_in(c);
                m->name_modal_error[0] = 0;
            }
            const char* e = t->sign_in_message ? t->sign_in_message(c) : nullptr;
            // The service's message is shown as an error only in state 3; in other states it may
            // be left over or not about a failure.
            if (state == 3 && e && *e) wrapped(th, th.danger, 360, e);
            ImGui::Separator();
        }
    }
    muted(th, label);
    ImGui::SetNextItemWidth(320);
    // With this flag the field returns true on Enter only, but typing still changes player_name at
    // once. That is why edits are detected with IsItemEdited and why Cancel has to restore the
    // buffer.
    const bool enter = ImGui::InputText("##player_name", m->player_name, sizeof m->player_name,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
    // A rejection stays on screen until the player types again, since the text it refers to is
    // then no longer the one in the field.
    if (ImGui::IsItemEdited())
        m->name_modal_error[0] = 0;
    else if (m->name_modal_error[0])
        wrapped(th, th.danger, 320, m->name_modal_error);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        copy_cut(m->player_name, sizeof m->player_name, np_effective_name(m));
        m->name_modal_error[0] = 0;
        m->name_modal_open = 0;
        // With no name in effect to fall back on, the player is taken off the netplay pages.
        // Clearing name_prompted lets the list page ask again the next time it is opened.
        if (!m->player_name[0]) {
            m->np.name_prompted = 0;
            launcher_model_set_view(m, 0);
        }
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Read after the Cancel handler, which may have changed the buffer. The value is kept so that
    // BeginDisabled and EndDisabled agree.
    const bool empty = !m->player_name[0];
    if (empty) ImGui::BeginDisabled();
    // Disabling the button does not stop Enter in the text field, so an empty name has to be
    // refused for that path separately.
    const bool save = ImGui::Button("Save", ImVec2(120, 0)) || (enter && !empty);
    if (empty) ImGui::EndDisabled();
    if (save && !empty) {
        // A nonzero answer means the name is refused. The modal then stays open with the typed
        // text, so it can be corrected.
        if (t->player_name_rejected && t->player_name_rejected(c, m->player_name)) {
            copy_cut(m->name_modal_error, sizeof m->name_modal_error, "That name can't be used. Please pick another one.");
        } else {
            if (signed_in) {
                // For a signed-in player only the service is told; the saved guest name and the
                // lobby name stay as they were.
                if (t->set_player_name) t->set_player_name(c, m->player_name);
            } else {
                char old_default[96];
                // Built from the old saved name, so it must come before that name is overwritten.
                // If "Red" becomes "Blue", a lobby called "Red's Lobby" or one with no name
                // becomes "Blue's Lobby", while "Friday games" is kept.
                snprintf(old_default, sizeof old_default, "%.63s's Lobby", m->settings.player_name);
                const bool keep = m->lobby_name[0] && strcmp(m->lobby_name, old_default) != 0;
                copy_cut(m->settings.player_name, sizeof m->settings.player_name, m->player_name);
                // np_effective_name is asked only after the new name is in the settings, so the
                // default lobby name uses the new one.
                if (!keep) snprintf(m->lobby_name, sizeof m->lobby_name, "%.63s's Lobby", np_effective_name(m));
                if (t->set_player_name) t->set_player_name(c, m->settings.player_name);
            }
            m->name_modal_open = 0;
            m->name_modal_error[0] = 0;
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::EndPopup();
}

// ---- report modal ----

void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme& th)
{
    // The message and its sender were copied into the page state by np_player_menu when the report
    // was started, so this modal does not depend on the chat row still being there.
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    NpPageState& s = m->np;
    if (s.report_open && !ImGui::IsPopupOpen("Report Message")) ImGui::OpenPopup("Report Message");
    launcher_center_next_window(ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Report Message", nullptr, 0)) return;
    muted(th, "Reporting a message from");
    ImGui::SameLine(0, 5);
    ImGui::TextUnformatted(display(s.report_name, 96).c_str());
    // The value indexes kReasons right below, so one outside 0 to 6 falls back to the first
    // reason.
    if (s.report_reason < 0 || s.report_reason > 6) s.report_reason = 0;
    muted(th, "Reason");
    ImGui::SetNextItemWidth(260);
    if (ImGui::BeginCombo("##report_reason", kReasons[s.report_reason].label)) {
        for (int i = 0; i < 7; ++i)
            if (ImGui::Selectable(kReasons[i].label, i == s.report_reason)) s.report_reason = i;
        ImGui::EndCombo();
    }
    muted(th, "Anything to add (optional)");
    ImGui::SetNextItemWidth(460);
    ImGui::InputTextWithHint("##report_note", "What happened, in a sentence", s.report_note, sizeof s.report_note);
    wrapped(th, th.text_dim, 460,
            "The server already has the message and records its own copy, along with a little of the conversation "
            "around it. Nothing is sent from here except the reason and your note.");
    if (s.report_error[0]) ImGui::TextColored(iv(th.danger), "%s", s.report_error);
    if (ImGui::Button("Cancel", ImVec2(120, 0))) {
        s.report_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // Sending needs both the callback and a message id, because the report names the message by
    // its id and not by its text.
    const bool can = t->send_report && s.report_message_id[0];
    if (!can) ImGui::BeginDisabled();
    if (ImGui::Button("Send Report", ImVec2(150, 0))) {
        const char* ids[1] = {s.report_message_id};
        // Zero means success here. On failure the modal stays open with the reason and note
        // intact, so the player can try again; on success the result is shown in the page's status
        // line.
        if (t->send_report(t->context, ids, 1, kReasons[s.report_reason].key, s.report_note)) {
            copy_cut(s.report_error, sizeof s.report_error, "Could not send the report. Are you still connected?");
        } else {
            s.report_open = 0;
            status(m, "Report sent to the moderation queue.");
            ImGui::CloseCurrentPopup();
        }
    }
    if (!can) ImGui::EndDisabled();
    ImGui::EndPopup();
}

// ---- automatch ----

void draw_netplay_automatch_modal(LauncherModel* m, const LauncherTheme& th)
{
    // Draws two separate popups: the queue picker, opened by the model's automatch_open flag, and
    // the match offer, opened by the service's own state.
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    if (m->np.automatch_open && !ImGui::IsPopupOpen("Automatch")) ImGui::OpenPopup("Automatch");
    launcher_center_next_window(ImGuiCond_Appearing);
    if (ImGui::BeginPopupModal("Automatch", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        wrapped(th, th.text, 460,
                "Pick a queue. The server owns these settings for the whole match -- both players agreed to them by "
                "queueing here, so neither side can change them once a pair is found.");
        ImGui::Spacing();
        const int n = t->automatch_queue_count ? t->automatch_queue_count(c) : 0;
        // A missing getter gives an empty list, and a row the getter refuses is passed over while
        // the rest are still shown.
        for (int i = 0; t->automatch_queue_get && i < n; ++i) {
            NpQueueRow q{};
            if (!t->automatch_queue_get(c, i, &q)) continue;
            // The callback fills fixed buffers, so a terminator is forced into each before they
            // are used as strings.
            q.id[79] = q.label[63] = q.description[127] = q.release[19] = 0;
            // Keeps the buttons apart when two queues have the same label.
            ImGui::PushID(i);
            if (ImGui::Button(q.label[0] ? q.label : q.id, ImVec2(280, 34))) {
                np_automatch_queue(m, q.id);
                m->np.automatch_open = 0;
                ImGui::CloseCurrentPopup();
            }
            if (q.description[0]) muted(th, q.description);
            if (q.release[0]) ImGui::TextColored(iv(th.text_dim), "Release %s", q.release);
            ImGui::PopID();
        }
        if (n <= 0) ImGui::TextColored(iv(th.danger), "This server has no automatch queues.");
        if (ImGui::Button("Cancel", ImVec2(120, 0))) {
            m->np.automatch_open = 0;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    // State 2 is an offer this player has yet to answer, and state 3 is one already accepted here
    // that waits for the other side.
    const int state = t->automatch_state ? t->automatch_state(c) : 0;
    // In other states no offer is drawn, and clearing the flag lets the next offer open its popup
    // again.
    if (state != 2 && state != 3) {
        m->np.match_found_shown = 0;
        return;
    }
    // OpenPopup is called once for an offer, not on each frame. The flag holds through the change
    // from state 2 to 3, so accepting does not open it a second time.
    if (!m->np.match_found_shown) {
        m->np.match_found_shown = 1;
        ImGui::OpenPopup("Match found");
    }
    launcher_center_next_window(ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    NpMatchOfferRow offer{};
    const bool have = t->automatch_offer && t->automatch_offer(c, &offer);
    // offer starts zeroed, so these strings are valid even when the service has no offer callback
    // or gives no details. The popup then shows only that an opponent is ready.
    offer.opponent[63] = offer.handle[63] = offer.country[3] = offer.queue[63] = 0;
    if (have) {
        np_draw_country_flag(th, offer.country);
        ImGui::TextUnformatted(display(offer.opponent[0] ? offer.opponent : "Opponent", 128).c_str());
        if (offer.handle[0]) {
            ImGui::SameLine();
            ImGui::TextColored(iv(th.text_dim), "@%s", offer.handle);
        }
        if (offer.queue[0]) ImGui::TextColored(iv(th.text_dim), "Queue: %s", offer.queue);
        // A negative latency means it is not known, which is different from 0 ms.
        if (offer.latency < 0)
            muted(th, "Estimated latency: unknown");
        else
            ImGui::TextColored(iv(th.text_dim), "Estimated latency: ~%d ms", offer.latency);
    } else {
        ImGui::TextUnformatted("An opponent is ready.");
    }
    if (state == 3) {
        ImGui::TextColored(iv(th.link), "Waiting for %s to accept...",
                           have && offer.opponent[0] ? offer.opponent : "the other player");
        muted(th, "If they decline you go back to the front of the queue, not the back.");
    } else {
        // The countdown turns to the danger colour for its last five seconds.
        if (have)
            ImGui::TextColored(iv(offer.seconds_left > 5 ? th.text : th.danger), "Auto-declines in %ds", offer.seconds_left);
        // Neither button closes the popup. The answer goes to the service, and the state it
        // reports next decides whether the popup still shows and with what text.
        if (ImGui::Button("Accept", ImVec2(140, 34)) && t->automatch_respond) t->automatch_respond(c, 1);
        ImGui::SameLine();
        if (ImGui::Button("Decline", ImVec2(140, 34)) && t->automatch_respond) t->automatch_respond(c, 0);
        muted(th, "Declining or letting this lapse puts you on a short queue cooldown.");
    }
    ImGui::EndPopup();
}

// ---- player menu ----

void np_player_menu(LauncherModel* m, const LauncherTheme& th, const char* account, const char* name, const char* message_id)
{
    // The context menu belongs to the item drawn last, so a caller must call this right after the
    // player's name. The id is the same for each player, so rows also need their own PushID.
    // Outside online mode there is no menu.
    if (m->np.mode != 2 || !ImGui::BeginPopupContextItem("##player_menu")) return;
    muted(th, display(name && *name ? name : "Player", 96).c_str());
    ImGui::Separator();
    // Moderation entries are keyed by account, so a player without one gets an explanation in
    // place of the menu items.
    if (account && *account) {
        // Level 0 is none, 1 is ignored and 2 is blocked. Blocking includes ignoring, which is why
        // the ignore item shows as ticked but cannot be changed at level 2.
        const int level = deduzo_moderation_level(account);
        if (level == 2) ImGui::BeginDisabled();
        if (ImGui::MenuItem("Ignore Player", nullptr, level != 0)) deduzo_moderation_set(account, name, level == 0 ? 1 : 0);
        if (level == 2) ImGui::EndDisabled();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", level == 2 ? "Already blocked, which includes this"
                                               : "Hide their chat. They can still be in your lobby.");
        // Unblocking goes to level 0, not back to an earlier ignore: a player who was ignored,
        // then blocked, then unblocked is no longer ignored.
        if (ImGui::MenuItem("Block Player", nullptr, level == 2)) deduzo_moderation_set(account, name, level == 2 ? 0 : 2);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you.");
        const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
        // Only a caller that passes a message id gets the report item. The online list and the
        // seat tables pass none, because there is no message to report there.
        if (t && message_id && *message_id && t->send_report) {
            ImGui::Separator();
            if (ImGui::MenuItem("Report Message...")) {
                NpPageState& s = m->np;
                // Copied because the modal lives on for many frames, while the caller's strings
                // can belong to a row that exists only during this one. The note, error and reason
                // are reset so that nothing from an earlier report carries over.
                copy_cut(s.report_message_id, sizeof s.report_message_id, message_id);
                copy_cut(s.report_name, sizeof s.report_name, name && *name ? name : "Player");
                s.report_note[0] = s.report_error[0] = 0;
                s.report_reason = 0;
                s.report_open = 1;
            }
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Send this line to the server's moderation queue. The server records what IT "
                                  "relayed, not text from here.");
        }
        ImGui::Separator();
        if (ImGui::MenuItem("Moderation list...")) m->np.moderation_open = 1;
    } else {
        muted(th, "Signed-out players cannot be ignored:");
        muted(th, "there is no account to remember.");
    }
    ImGui::EndPopup();
}

// ---- lobby list ----

void lobby_join_row(LauncherModel* m, int index)
{
    // np_join_selected is given only the model, so the row has to be selected first. Both the Join
    // button and a double click come through here, and the disc check is needed for the double
    // click because the row itself is never disabled.
    m->selected_lobby = index;
    m->np_status[0] = 0;
    if (launcher_model_netplay_disc_ok(m))
        np_join_selected(m);
    else
        status(m, m->disc_verdict.note[0] ? m->disc_verdict.note : "Mount the supported .cue dump before joining.");
}

void draw_netplay(LauncherModel* m, const LauncherTheme& th)
{
    // Each frame runs in a fixed order: one-time setup, the name prompt, a restart of the list if
    // one was asked for, then the pump and status handling, and only then the drawing.
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    view_size_choice(m);
    if (!s_settings_loaded) {
        // Set before the work, so the setup runs once even if parts of it have no callback or
        // fail.
        s_settings_loaded = true;
        // The saved server address reaches the service before the first connection attempt further
        // down in this same frame.
        if (np_load_network_settings(m) && t->set_server_url && m->lobby_server[0])
            t->set_server_url(c, m->lobby_server);
        if (t->enter_lobby_view) t->enter_lobby_view(c, 1);
        if (t->enter_online) t->enter_online(c, 1);
        np_refresh_host_ip(m);
    }
    // Asks for a name once without being told to. name_prompted keeps this from repeating;
    // cancelling with no name clears it, so the next visit asks again.
    if (!np_effective_name(m)[0] && !m->name_modal_open && !m->np.name_prompted) {
        m->np.name_prompted = 1;
        copy_cut(m->player_name, sizeof m->player_name, np_effective_name(m));
        m->name_modal_error[0] = 0;
        m->name_modal_open = 1;
    }
    // A zero list_started is the request to begin again, made by the mode cards, by leaving a room
    // and by go_online. LAN mode only refreshes; online mode connects first.
    if (!m->np.list_started) {
        if (m->np.mode == 1) {
            if (t->set_netplay_mode) t->set_netplay_mode(c, 1);
            if (t->refresh_lobbies) t->refresh_lobbies(c);
            m->np_status[0] = 0;
        } else {
            np_connect_and_list(m);
        }
        m->np.list_started = 1;
        // The selection is an index into the list just thrown away, so it would point at some
        // unrelated lobby.
        m->selected_lobby = -1;
    }
    if (t->pump) t->pump(c);
    np_ingest_last_error(m, t);
    // The launch is polled here as well as in the room, so a match that becomes ready while the
    // list is showing still starts.
    if (t->launch_ready && t->launch_ready(c)) np_try_launch(m);
    if (t->is_connected && t->is_connected(c)) {
        if (t->is_connecting) t->is_connecting(c);
        // Only the "Connecting" text, matched by its 10 letters, is touched. Once connected it is
        // cleared, and when the attempt has ended without a connection it becomes an error; other
        // messages stay.
        if (strncmp(m->np_status, "Connecting", 10) == 0) m->np_status[0] = 0;
    } else if ((!t->is_connecting || !t->is_connecting(c)) && m->np.list_started &&
               strncmp(m->np_status, "Connecting", 10) == 0) {
        status(m, "Could not reach lobby server.");
    }
    const float s = std::max(10.0f, 2 * ImGui::GetStyle().ItemSpacing.y);
    const float avail = ImGui::GetContentRegionAvail().x;
    const bool online = m->np.mode == 2;
    // The online players get their own column only from 880 wide. At 1000 the list takes 680, then
    // come a gap of 20 and the 300 column.
    const bool players = online && t->online_count && t->online_get && avail >= 880;
    // The chat needs all three of its callbacks and a live connection, so it is left out while
    // connecting.
    const bool chat = online && t->server_chat_send && t->server_chat_count && t->server_chat_get && t->is_connected &&
                      t->is_connected(c);
    const float list_w = players ? avail - 300 - 20 : 0;
    float list_h = 0;
    const float rest = ImGui::GetContentRegionAvail().y;
    // Makes room for the 230 high chat and the gap above it: with 600 left and a gap of 10 the
    // list gets 358. With 430 or less the height stays 0, which ImGui takes as all that remains.
    if (chat && rest > 430) list_h = rest - 230 - s - 2;
    // Makes the child windows transparent, so the page's background shows through. The matching
    // pop is at the end of the function, after the chat.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("netplay_lobbies", ImVec2(list_w, list_h), false);
    ImGui::TextColored(iv(th.link), "LOBBIES");
    if (m->np_status[0]) ImGui::TextColored(iv(th.danger), "%s", m->np_status);
    ImGui::Spacing();
    np_push_blocks(m);
    if (t->set_netplay_mode) t->set_netplay_mode(c, online ? 2 : 1);
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
    if (ImGui::BeginTable("netplay_lobby_table", 5, flags)) {
        ImGui::TableSetupColumn("Lobby", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("Players", ImGuiTableColumnFlags_WidthFixed, 64);
        ImGui::TableSetupColumn("Spectators", ImGuiTableColumnFlags_WidthFixed, 82);
        ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 64);
        ImGui::TableSetupColumn("Join", ImGuiTableColumnFlags_WidthFixed, 80);
        ImGui::TableHeadersRow();
        const int n = t->lobby_count ? t->lobby_count(c) : 0;
        // Centres a line of text in a 32 high row: with 16 high text the offset is 8.
        const float pad = (32 - ImGui::GetTextLineHeight()) / 2;
        if (n <= 0) {
            ImGui::TableNextRow(0, 32);
            ImGui::TableNextColumn();
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pad);
            ImGui::TextUnformatted("No lobbies yet - host one.");
        }
        for (int i = 0; t->lobby_get && i < n; ++i) {
            NpLobbyRow row{};
            if (!t->lobby_get(c, i, &row)) continue;
            row.id[39] = row.name[159] = row.country[3] = 0;
            ImGui::PushID(i);
            ImGui::TableNextRow(0, 32);
            ImGui::TableNextColumn();
            // The row's selectable is 32 high and moves the cursor down, so each cell sets its own
            // position from this saved top.
            const float y = ImGui::GetCursorPosY();
            // The selectable covers the entire row. Allowing overlap lets the Join button on top
            // of it still take clicks, and allowing double clicks makes it report the second click
            // too.
            if (ImGui::Selectable("##lobby_row", i == m->selected_lobby,
                                  ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                                      ImGuiSelectableFlags_AllowItemOverlap,
                                  ImVec2(0, 32))) {
                m->selected_lobby = i;
                m->np_status[0] = 0;
                // a double click joins as the Join button does, disc check included
                if (ImGui::IsMouseDoubleClicked(0)) lobby_join_row(m, i);
            }
            ImGui::SameLine();
            ImGui::SetCursorPosY(y + pad);
            np_draw_country_flag(th, row.country);
            const char* tag = row.kind == 1 ? (row.locked ? "  [DUR-Ezuz] [locked]" : "  [DUR-Ezuz]")
                              : row.locked  ? "  [locked]"
                                            : "";
            char name[96];
            snprintf(name, sizeof name, "%s%s", display(row.name[0] ? row.name : "Unnamed lobby", 96).c_str(), tag);
            ImGui::TextUnformatted(name);
            ImGui::TableNextColumn();
            ImGui::SetCursorPosY(y + pad);
            ImGui::Text("%d/%d", row.players, row.max_players);
            ImGui::TableNextColumn();
            ImGui::SetCursorPosY(y + pad);
            // A lobby that allows spectators but has no places for them is shown the same as one
            // that does not allow them.
            if (row.spectators_allowed && row.max_spectators > 0)
                ImGui::Text("%d/%d", row.spectators, row.max_spectators);
            else
                muted(th, "No");
            ImGui::TableNextColumn();
            ImGui::SetCursorPosY(y + pad);
            // A dash means the latency is unknown, and a tilde marks one the service only
            // estimated.
            if (row.latency < 0)
                muted(th, "\xE2\x80\x94");
            else if (row.latency_estimated)
                ImGui::TextColored(iv(th.text_dim), "~%d ms", row.latency);
            else
                ImGui::Text("%d ms", row.latency);
            ImGui::TableNextColumn();
            ImGui::SetCursorPosY(y + 4);
            // Kept in a variable so that the disabled pair below stays balanced even though the
            // click between them can change the model.
            const bool disc = launcher_model_netplay_disc_ok(m) != 0;
            if (!disc) ImGui::BeginDisabled();
            if (ImGui::Button("Join", ImVec2(64, 24))) lobby_join_row(m, i);
            if (!disc) ImGui::EndDisabled();
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    // Popped outside the table's block, because it was pushed whether or not BeginTable succeeded.
    ImGui::PopStyleVar();
    ImGui::EndChild();
    if (players) {
        ImGui::SameLine(0, 20);
        ImGui::BeginChild("netplay_online", ImVec2(300, list_h), false);
        ImGui::TextColored(iv(th.link), "PLAYERS ONLINE");
        const int n = t->online_count(c);
        ImGui::SameLine();
        ImGui::TextColored(iv(th.text_dim), "%d", n);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Players on the lobby server for this game.");
        ImGui::Spacing();
        if (n < 1) muted(th, "Nobody else is online for this game.");
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 3));
        if (n >= 1 && ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
            ImGui::TableSetupColumn("Player", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, 72);
            for (int i = 0; i < n; ++i) {
                NpOnlinePlayerRow p{};
                if (!t->online_get(c, i, &p)) continue;
                p.name[63] = p.account[39] = p.country[3] = p.lobby_name[63] = 0;
                // Blocked players are left out, so there can be fewer rows than the number in the
                // heading. The player's own row is always kept.
                if (!p.self && deduzo_moderation_is_blocked(p.account)) continue;
                ImGui::PushID(i);
                ImGui::TableNextRow(0, 26);
                ImGui::TableNextColumn();
                np_draw_country_flag(th, p.country);
                const std::string name = display(p.name[0] ? p.name : "Player", 96);
                if (p.self) {
                    ImGui::TextColored(iv(th.link), "%s", name.c_str());
                    ImGui::SameLine(0, 4);
                    muted(th, "(you)");
                } else {
                    ImGui::TextUnformatted(name.c_str());
                    // Called straight after the name, which is the item the menu attaches to.
                    // There is no message here, so the menu offers no report.
                    np_player_menu(m, th, p.account, p.name, nullptr);
                    if (deduzo_moderation_is_ignored(p.account)) {
                        ImGui::SameLine(0, 4);
                        muted(th, "(ignored)");
                    }
                }
                ImGui::TableNextColumn();
                if (p.in_lobby) {
                    ImGui::TextColored(iv(p.hosting ? th.ok : th.text), "%s", p.hosting ? "Hosting" : "In lobby");
                    if (ImGui::IsItemHovered() && p.lobby_name[0]) ImGui::SetTooltip("%s", display(p.lobby_name, 96).c_str());
                } else {
                    muted(th, "Browsing");
                }
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        ImGui::EndChild();
    }
    if (chat) {
        // ImGui adds its item spacing on both sides of the dummy, so that much is taken off: with
        // a spacing of 4 the gap is 10, the dummy is 2, and 4 + 2 + 4 makes 10 again.
        ImGui::Dummy(ImVec2(0, s - 2 * ImGui::GetStyle().ItemSpacing.y));
        ImGui::BeginChild("netplay_server_chat", ImVec2(0, 230), false);
        // The same panel draws the server chat and the room's chat. What differs is this set of
        // callbacks and the edit buffer, sequence number and refocus flag kept in the page state.
        const ChatPanelIo io{c, t->server_chat_send,
                             t->server_chat_count,
                             t->server_chat_get};
        draw_chat_panel(m, th, io, "server_chat", "SERVER CHAT",
                        "Everyone online for this game sees this \xE2\x80\x94 no history, only what is said while you "
                        "are here.",
                        "Message everyone playing this game\xE2\x80\xA6", "Server chat is not available right now.",
                        m->np.server_chat_edit, sizeof m->np.server_chat_edit, &m->np.server_chat_seq,
                        &m->np.server_chat_refocus);
        ImGui::EndChild();
    }
    ImGui::PopStyleColor();
}

// ---- lobby room ----

namespace {

// Whether the card in slot 1 can be brought to a match. Only a card known to be bad is refused:
// one with no path set, or one not inspected yet, still counts as usable.
bool local_card_usable(const LauncherModel* m)
{
    return m->settings.memcard_inserted[0] > 0 &&
           (!m->settings.memcard_path[0][0] || !m->memcard_inspected[0] || m->memcard_valid[0]);
}

// P2's memory-card badge: whether the second player's slot-1 card becomes
// slot 2 for everyone, switched by that player (offer) or the host (allow).
void memcard_badge(LauncherModel* m, const LauncherTheme& th, const DeduzoLauncherCNetplayCallbacks* t,
                   const NpMemberRow& p, bool local_host)
{
    // Works out the badge's state first, draws it over an invisible button, and then handles the
    // click and the tooltip from those same values.
    void* c = t->context;
    // A service without this callback has no host switch for guest cards, so they count as
    // allowed.
    const bool allowed = !t->shared_memcard || t->shared_memcard(c);
    // The card is in play only if the host allows guest cards, the player's launcher can bring
    // one, they have one, and they offered it.
    const bool on = allowed && p.memcard_capable && p.has_card && p.card_offered;
    // The player can always switch their own card. The host can lift a ban, or turn off a card
    // that was offered, but cannot offer a card on the player's behalf. Without a card the badge
    // does something only for a host who has guest cards turned off.
    const bool clickable = p.has_card ? (p.self || (local_host && (!allowed || p.card_offered)))
                                      : (local_host && !allowed);
    ImGui::SameLine(0, 10);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves the 26 by 18 area and catches the mouse. The shapes are then drawn from the corner
    // saved just before, without moving the cursor.
    const bool pressed = ImGui::InvisibleButton("##p2_memcard", ImVec2(26, 18));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(at.x + 26, at.y + 18);
    const float r = 0.18f * 18;
    if (on) {
        ImVec4 fill = iv(th.accent);
        fill.w *= hovered ? 0.55f : 0.35f;
        dl->AddRectFilled(at, q, ImGui::GetColorU32(fill), r);
        dl->AddRect(at, q, ImGui::GetColorU32(iv(th.accent)), r, 0, 1.5f);
    } else {
        // The edge is brightest when hovering over a badge that can be clicked, dim when there is
        // a card or only the host's ban stands in the way, and faintest when nothing can be done.
        const LauncherColor& edge =
            hovered && clickable ? th.text : (p.has_card || (p.memcard_capable && !allowed)) ? th.text_dim : th.border;
        dl->AddRect(at, q, ImGui::GetColorU32(iv(edge)), r, 0, 1.5f);
    }
    dl->AddRectFilled(ImVec2(at.x + 6, at.y + 3), ImVec2(at.x + 20, at.y + 8), ImGui::GetColorU32(iv(th.text_dim)), 1);
    dl->AddRectFilled(ImVec2(at.x + 5, at.y + 13), ImVec2(at.x + 21, at.y + 15), ImGui::GetColorU32(iv(th.text_dim)));
    // The two roles call different things: the player offers or withdraws their own card and
    // reports whether it is usable, while the host switches the permission for the room.
    if (pressed && clickable) {
        if (p.self && t->assign_memcard)
            t->assign_memcard(c, local_card_usable(m) ? 1 : 0, p.card_offered ? 0 : 1);
        else if (!p.self && t->set_shared_memcard)
            t->set_shared_memcard(c, on ? 0 : 1);
    }
    // From here on only tooltip text is built, so it is skipped unless the mouse is over the
    // badge.
    if (!hovered) return;
    std::string tip;
    char buf[400];
    if (on) {
        snprintf(buf, sizeof buf,
                 "P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this match. "
                 "The host's slot-2 card is not used.%s",
                 p.name, clickable ? "\nClick to turn it off." : "");
    } else if (allowed) {
        if (!p.memcard_capable)
            snprintf(buf, sizeof buf, "%s's launcher cannot bring a memory card (older build).", p.name);
        else if (p.has_card && p.self)
            snprintf(buf, sizeof buf, "Bring your memory card: your slot-1 card becomes slot 2 for\neveryone this match "
                                      "(needed for games like Glyphbound where each\nplayer duels from their own "
                                      "card). Click to turn it on.");
        else if (p.has_card)
            snprintf(buf, sizeof buf, "%s has a memory card but has not offered it. Only %s can turn\nthat on.", p.name,
                     p.name);
        else if (p.self)
            snprintf(buf, sizeof buf,
                     "No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match.");
        else
            snprintf(buf, sizeof buf, "%s has no slot-1 memory card to bring.", p.name);
    } else if (p.memcard_capable) {
        snprintf(buf, sizeof buf,
                 "Guest memory cards are turned off by the host \xE2\x80\x94 the match uses the\nhost's slot choices only.%s",
                 local_host ? "\nClick to allow P2's card." : "");
    } else {
        snprintf(buf, sizeof buf, "%s's launcher cannot bring a memory card (older build).", p.name);
    }
    ImGui::SetTooltip("%s", buf);
}

// Turns a slot number of the whole room into the member sitting there, or null for an empty or
// invalid slot. Seats use 0 to 7 and spectators count from spectator_base: with a base of 8, slot
// 9 is spectators[1]. The pointer is into the snapshot and must not outlive it.
const NpMemberRow* member_at(const LobbySnapshot& s, int slot)
{
    if (slot >= 0 && slot < 8 && s.seat_present[slot]) return &s.seats[slot];
    const int rel = slot - s.spectator_base;
    if (rel >= 0 && rel < s.spectator_capacity && s.spectator_present[rel]) return &s.spectators[rel];
    return nullptr;
}

// Draws rows first up to but not including last, from either the seats or the spectators. Rows
// carry room-wide slot numbers, so a member can be dragged from one table to another. The range
// must stay within the snapshot's arrays, since nothing here checks it.
void seat_table(LauncherModel* m, const LauncherTheme& th, const DeduzoLauncherCNetplayCallbacks* t,
                const LobbySnapshot& s, const char* id, bool spectators, int first, int last)
{
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingStretchProp;
    if (!ImGui::BeginTable(id, 6, flags)) return;
    ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
    ImGui::TableSetupColumn("Slot", ImGuiTableColumnFlags_WidthFixed, 40);
    ImGui::TableSetupColumn(spectators ? "Spectator" : "Player", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_WidthFixed, 100);
    ImGui::TableSetupColumn("Latency", ImGuiTableColumnFlags_WidthFixed, 72);
    ImGui::TableSetupColumn("Kick", ImGuiTableColumnFlags_WidthFixed, 56);
    ImGui::TableHeadersRow();
    const float pad = (42 - ImGui::GetTextLineHeight()) / 2;
    for (int row = first; row < last; ++row) {
        const NpMemberRow& p = spectators ? s.spectators[row] : s.seats[row];
        const bool present = spectators ? s.spectator_present[row] : s.seat_present[row];
        // The room-wide slot, used for the widget id, the drag payload and the calls to the
        // service. With a spectator base of 8, spectator row 1 is slot 9 but is labelled S2.
        const int g = (spectators ? s.spectator_base : 0) + row;
        const char prefix = spectators ? 'S' : 'P';
        ImGui::PushID(g);
        ImGui::TableNextRow(0, 42);
        ImGui::TableNextColumn();
        const float y = ImGui::GetCursorPosY();
        // Makes the row as a whole a drop target. Overlap is allowed so that the drag handle and
        // the kick button on top of it still work.
        ImGui::Selectable("##member_row_drop", false,
                          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap, ImVec2(0, 42));
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* pl = ImGui::AcceptDragDropPayload("NETPLAY_MEMBER_SLOT")) {
                // The payload is the int slot stored by the drag source below; the type on both
                // sides must stay the same.
                const int from = *static_cast<const int*>(pl->Data);
                // Looked up in this frame's snapshot, so if the member left during the drag the
                // result is null and the drop does nothing.
                const NpMemberRow* dragged = member_at(s, from);
                if (!dragged || from == g) {
                    // nothing to move
                } else if (!dragged->self && !s.local_is_host) {
                    // only the host moves other players
                } else if (!dragged->self || (t->move_member && s.local_is_host && !spectators)) {
                    if (!t->move_member || t->move_member(t->context, from, g)) {
                        char text[200];
                        snprintf(text, sizeof text, "Could not move %s to %c%d.", dragged->name, prefix, row + 1);
                        status(m, text);
                    }
                } else if (s.local_is_host && spectators) {
                    status(m, kHostSpectating);
                } else if (from != g) {
                    // A player moving themselves has to ask: for a swap if the seat is taken, or
                    // for the seat itself if it is open. Nonzero from either call means the
                    // request could not be made, and on success the status line is left as it was.
                    if (present) {
                        char text[160];
                        if (!t->request_swap)
                            snprintf(text, sizeof text, "%c%d is taken.", prefix, row + 1);
                        else if (t->request_swap(t->context, g))
                            snprintf(text, sizeof text, "Could not ask %s to swap seats.", p.name);
                        else
                            text[0] = 0;
                        if (text[0]) status(m, text);
                    } else if (!t->request_seat || t->request_seat(t->context, g)) {
                        char text[160];
                        snprintf(text, sizeof text, "Could not move to %c%d (seat refused by the host).", prefix, row + 1);
                        status(m, text);
                    }
                }
            }
            ImGui::EndDragDropTarget();
        }
        // Follows the rules of the drop above, so a drag can start only where some move is
        // possible: the player's own row if there is a way to move or ask, and other rows for a
        // host with move_member.
        const bool draggable = present && ((p.self && ((s.local_is_host && t->move_member) || t->request_seat ||
                                                       t->request_swap)) ||
                                           (!p.self && s.local_is_host && t->move_member));
        // Goes back to the row's first line, so the handle lies over the selectable and not below
        // it.
        ImGui::SameLine(0, 0);
        ImGui::SetCursorPosY(y);
        ImGui::InvisibleButton("##member_drag_handle", ImVec2(30, 42));
        // The drag source applies to the item drawn last, so nothing may be drawn between the
        // handle and this line.
        if (draggable && ImGui::BeginDragDropSource()) {
            // ImGui copies the payload, so passing the address of a variable that lives only for
            // this row is fine.
            ImGui::SetDragDropPayload("NETPLAY_MEMBER_SLOT", &g, sizeof g);
            ImGui::Text("%c%d  %s", prefix, row + 1, p.name);
            ImGui::EndDragDropSource();
        }
        ImGui::TableNextColumn();
        ImGui::SetCursorPosY(y + pad);
        ImGui::Text("%c%d", prefix, row + 1);
        ImGui::TableNextColumn();
        ImGui::SetCursorPosY(y + pad);
        if (present) {
            np_draw_country_flag(th, p.country);
            ImGui::TextUnformatted(display(p.name, 96).c_str());
            if (!p.self) np_player_menu(m, th, p.account, p.name, nullptr);
            // The badge belongs to P2 only, which is row 1 of the seats, and only where the
            // service can assign cards.
            if (!spectators && row == 1 && is_psx(m) && t->assign_memcard) memcard_badge(m, th, t, p, s.local_is_host);
        } else {
            muted(th, spectators ? "Open seat" : "Open slot");
        }
        ImGui::TableNextColumn();
        ImGui::SetCursorPosY(y + pad);
        // The first case that fits wins, so the order is the priority: a guest who lacks both mods
        // and files shows "Needs mods", and the host always shows "Host".
        if (!present) {
            muted(th, "Waiting");
        } else if (p.host) {
            ImGui::TextColored(iv(th.ok), "Host");
        } else if (spectators) {
            muted(th, "Watching");
        } else if (p.mods_known && p.missing_mods > 0) {
            ImGui::TextColored(iv(th.danger), "Needs mods");
        } else if (p.mods_known && p.missing_files > 0) {
            ImGui::TextColored(iv(th.danger), "Needs files");
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Has to select: %s", lobby_files_labels(m, p.needed_files).c_str());
        } else if (p.ready) {
            ImGui::TextColored(iv(th.ok), "Connected");
        } else {
            ImGui::TextColored(iv(th.danger), "Not ready");
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Has not selected their copy of the game yet.");
        }
        ImGui::TableNextColumn();
        ImGui::SetCursorPosY(y + pad);
        if (!present || p.self || p.latency < 0)
            muted(th, "\xE2\x80\x94");
        else
            ImGui::Text("%d ms", p.latency);
        ImGui::TableNextColumn();
        ImGui::SetCursorPosY(y + 4);
        // Kept in a variable so the disabled pair matches. The slot passed is the room-wide one,
        // which is why spectators can be kicked through the same call.
        const bool kick = present && s.local_is_host && !p.host && t->kick_member;
        if (!kick) ImGui::BeginDisabled();
        if (ImGui::Button("\xF0\x9F\xA5\xBE##kick", ImVec2(34, 34)) && kick) t->kick_member(t->context, g);
        if (!kick) ImGui::EndDisabled();
        // Disabled buttons are included, because the tooltip is what tells the player why kicking
        // is not possible here.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", kick               ? "Kick player"
                                    : !s.local_is_host ? "Only the host can kick"
                                    : !present         ? (spectators ? "Open seat" : "Open slot")
                                    : p.host           ? "Cannot kick the host"
                                                       : "Kick unavailable");
        ImGui::PopID();
    }
    ImGui::EndTable();
}


// The notes under the seat tables: who brings the second memory card,
// who spectates, and which BIOS the session uses.
void room_notes(LauncherModel* m, const LauncherTheme& th, const DeduzoLauncherCNetplayCallbacks* t,
                const LobbySnapshot& s)
{
    void* c = t->context;
    const bool cards_allowed = !t->shared_memcard || t->shared_memcard(c);
    // P2 is always seat 1. The condition for the note repeats the badge's own rule, so the two
    // should change together.
    if ((s.max_seats > 1 || s.link_lobby) && s.seat_present[1] && t->assign_memcard && is_psx(m)) {
        const NpMemberRow& p2 = s.seats[1];
        if (p2.memcard_capable && p2.has_card && p2.card_offered && cards_allowed) {
            char line[160];
            snprintf(line, sizeof line, "P2 (%s) brings their memory card \xE2\x80\x94 it is slot 2 for everyone this match.",
                     p2.name);
            muted(th, line);
        }
    }
    for (int i = 0; i < s.spectator_capacity; ++i)
        if (s.spectator_present[i] && s.spectators[i].host) {
            wrapped(th, th.text_dim, 0,
                    s.local_is_host ? "You are hosting from the spectator table: you keep save states and the host "
                                      "controls; your controller is not in the game."
                                    : "The host is spectating and still runs the match.");
            // One note is enough, as it is about the room's host.
            break;
        }
    // The BIOS note is for PSX rooms with at least one seated player.
    if (!is_psx(m) || s.seated < 1) return;
    const NpMemberRow* host = nullptr;
    // Looks at occupied seats only, so spectators have no say in the BIOS. The host is also
    // searched for only among the seats, so a host who is spectating means no note.
    bool all_scph = true;
    for (int i = 0; i < s.max_seats; ++i) {
        if (!s.seat_present[i]) continue;
        if (s.seats[i].host) host = &s.seats[i];
        // A player whose BIOS is not known yet counts as lacking it, so the note may change once
        // their details arrive.
        all_scph &= s.seats[i].bios_known && s.seats[i].has_scph;
    }
    if (!host) return;
    // A host with unknown BIOS details is treated as using OpenBIOS. If the host chose the
    // proprietary one and a seated player lacks it or has not reported, the third text is shown in
    // the danger colour.
    const bool openbios = host->bios_known ? host->uses_openbios != 0 : true;
    const char* tail = "\nNote: Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";
    ImGui::Spacing();
    const std::string text = openbios   ? std::string("Host has selected OpenBIOS for this session.") + tail
                             : all_scph ? std::string("All users agree on proprietary BIOS SCPH1001.bin for this session.") + tail
                                        : std::string("1 or more users lacks proprietary BIOS, using OpenBIOS for this "
                                                      "session instead.") +
                                              tail;
    wrapped(th, openbios || all_scph ? th.ok : th.danger, 0, text.c_str());
}

// Another player asks for our seat.
void incoming_swap(const DeduzoLauncherCNetplayCallbacks* t)
{
    // The service is asked for a request only while the popup is closed. The name and seat of the
    // request being shown are therefore kept in statics until it closes.
    void* c = t->context;
    static char name[64];
    static int from = -1;
    if (!ImGui::IsPopupOpen("Swap seats?")) {
        if (!t->incoming_swap) return;
        char got[64] = {};
        int seat = -1;
        if (!t->incoming_swap(c, got, sizeof got, &seat)) return;
        got[63] = 0;
        if (ImGui::GetTime() < s_swap_decline_until) return; // declined without asking
        copy_cut(name, sizeof name, got);
        from = seat;
        ImGui::OpenPopup("Swap seats?");
    }
    if (!ImGui::BeginPopupModal("Swap seats?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::Text("%s wants to swap seats with you.", name[0] ? name : "Another player");
    // The seat is named only if it is a player slot: seat 2 reads as P3.
    if (from >= 0 && from <= 7) ImGui::TextDisabled("They are in P%d; you would move there.", from + 1);
    ImGui::Spacing();
    if (ImGui::Button("Swap", ImVec2(120, 0))) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    if (ImGui::Button("Keep my seat", ImVec2(140, 0))) {
        // Starts 30 seconds in which new requests do not open the popup.
        s_swap_decline_until = ImGui::GetTime() + 30.0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Asks for the player's own copy of the game and keeps itself open until the game can launch or
// the player presses "Later".
void game_copy_modal(LauncherModel* m, const LauncherTheme& th)
{
    if (launcher_model_can_launch(m)) {
        s_lobby_rom_dismissed = false;
        // ImGui can close a popup only from inside it, so it is begun once more just to be closed.
        // This is how it goes away after a copy is picked while it is showing.
        if (ImGui::IsPopupOpen("Game ROM needed")) {
            if (ImGui::BeginPopupModal("Game ROM needed")) {
                ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
        }
        return;
    }
    if (!s_lobby_rom_dismissed && !ImGui::IsPopupOpen("Game ROM needed")) ImGui::OpenPopup("Game ROM needed");
    if (!ImGui::BeginPopupModal("Game ROM needed", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const char* title = m->title && *m->title ? m->title : "this game";
    const char* word = m->media_word && *m->media_word ? m->media_word : "ROM";
    char text[400];
    snprintf(text, sizeof text, "Every player runs the match from their own copy of %s. Select your %s so the match can start.",
             title, word);
    wrapped(th, th.text, 520, text);
    // Names the chosen file as unrecognized only when the check left a note and did not end as
    // verified. With no file checked yet only the general request is shown.
    if (m->disc_verdict.note[0] && m->disc_verdict.verdict != DEDUZO_DISC_VERIFIED) {
        snprintf(text, sizeof text, "%s is not a recognized copy of %s.", m->media_file_name, title);
        ImGui::TextColored(iv(th.danger), "%s", text);
    }
    ImGui::Spacing();
    char select[80];
    snprintf(select, sizeof select, "Select %s\xE2\x80\xA6", word);
    if (ImGui::Button(select, ImVec2(180, 0))) lobby_pick_game_rom(m);
    ImGui::SameLine();
    if (ImGui::Button("Later", ImVec2(120, 0))) {
        s_lobby_rom_dismissed = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// The host gets the installed features with switches and options, while a guest gets the host's
// plan with download controls. Without a mod provider there is nothing to draw.
void mods_modal(LauncherModel* m, const LauncherTheme& th, const DeduzoLauncherCNetplayCallbacks* t, bool host)
{
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    if (!p) return;
    void* c = t->context;
    if (m->np.mods_open && !ImGui::IsPopupOpen("Lobby Mods")) ImGui::OpenPopup("Lobby Mods");
    bool open = true;
    if (!ImGui::BeginPopupModal("Lobby Mods", &open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (!open) m->np.mods_open = 0;
    if (host) {
        wrapped(th, th.text_dim, 520, "Everyone in this lobby runs the mods you pick here.");
        ImGui::BeginChild("##lobby_mod_list", ImVec2(520, 300), true);
        // Both callbacks are needed to list features; if one is missing the list counts as empty.
        const int n = p->feature_count && p->feature_get ? p->feature_count(p->context) : 0;
        int shown = 0;
        for (int i = 0; i < n; ++i) {
            DeduzoLauncherCModFeature f{};
            // Features that cannot be read or are not meant to be listed are skipped. Only rows
            // really drawn are counted, which decides whether the empty text appears.
            if (!p->feature_get(p->context, i, &f) || !launcher_mod_feature_listed(p, &f)) continue;
            ++shown;
            // Features are addressed by package and id together, so both go on the id stack; two
            // packages may use the same feature id.
            ImGui::PushID(f.package_id);
            ImGui::PushID(f.id);
            bool on = f.enabled != 0;
            // on is set from the provider again on each frame, so if the change fails the box
            // falls back by itself.
            if (ImGui::Checkbox("##en", &on) && p->feature_enable) {
                // Here nonzero means success, unlike most of the service calls in this file. Only
                // then is the service told that the mods changed, and switching a feature on also
                // asks for files it still needs.
                if (p->feature_enable(p->context, f.package_id, f.id, on ? 1 : 0)) {
                    if (t->mods_changed) t->mods_changed(c);
                    if (on) prompt_missing_mod_resources(m, f.package_id, f.id, 0);
                } else {
                    mod_note_error(m);
                }
            }
            if (f.has_blocked_note) {
                ImGui::SameLine();
                ImGui::TextColored(iv(th.danger), "!");
                if (ImGui::IsItemHovered() && f.blocked_note[0]) ImGui::SetTooltip("%s", f.blocked_note);
            }
            ImGui::SameLine();
            ImGui::TextUnformatted(f.name);
            if (f.package_name[0] || f.package_id[0] || f.package_version[0]) {
                ImGui::SameLine();
                ImGui::TextColored(iv(th.text_dim), "(%s %s)", f.package_name[0] ? f.package_name : f.package_id,
                                   f.package_version);
            }
            // Options are shown only while their feature is on.
            if (f.enabled && f.option_count > 0 && p->feature_option_get) {
                ImGui::Indent(24);
                for (uint32_t k = 0; k < f.option_count; ++k) {
                    DeduzoLauncherCModOption o{};
                    if (p->feature_option_get(p->context, f.package_id, f.id, int(k), &o))
                        draw_mod_feature_option(m, f, o);
                }
                ImGui::Unindent(24);
            }
            ImGui::Separator();
            ImGui::PopID();
            ImGui::PopID();
        }
        if (!shown)
            muted(th, launcher_mod_listed_feature_count(p) ? "No mods enabled \xE2\x80\x94 vanilla match."
                                                           : "No mod features installed.");
        ImGui::EndChild();
    } else {
        wrapped(th, th.text_dim, 520,
                "The host picks this lobby's mods. You will run this set when the match starts.");
        const int rows = t->plan_count ? t->plan_count(c) : 0;
        // Used as the number of mods this player still lacks; 0 means the plan is complete or
        // cannot be queried.
        const int unavailable = t->plan_state ? t->plan_state(c) : 0;
        const bool downloads = t->download_all != nullptr;
        bool other_image = false;
        ImGui::BeginChild("##lobby_plan_list", ImVec2(520, 260), true);
        for (int i = 0; t->plan_get && i < rows; ++i) {
            NpPlanRow row{};
            if (!t->plan_get(c, i, &row)) continue;
            row.package_id[95] = row.name[63] = row.version[31] = row.reason[95] = 0;
            // Installed packages that are not meant to be listed are hidden, but a missing one is
            // always shown because it keeps the match from starting.
            if (row.installed && !launcher_mod_package_listed(p, row.package_id)) continue;
            ImGui::PushID(i);
            ImGui::TextColored(iv(row.installed ? th.ok : th.danger), "%s", row.installed ? "OK" : "--");
            ImGui::SameLine();
            ImGui::TextUnformatted(row.name);
            ImGui::SameLine();
            // From 0 to 99 a download is running and -2 means it failed. With -1, or any other
            // value, the row shows its download control.
            const int progress = t->entry_progress ? t->entry_progress(c, i) : -1;
            // A failed download comes first, then the plan's own reason, and "not installed" only
            // if neither says more.
            const char* why = progress == -2 ? "download failed" : row.reason[0] ? row.reason : row.installed ? "" : "not installed";
            ImGui::TextColored(iv(th.text_dim), "%s%s%s%s", row.version, why[0] ? "  \xE2\x80\x94 " : "", why,
                               row.builtin ? "  [built-in]" : "");
            // The hint about a different disc image depends on the word "image" in the plan's
            // reason text, so rewording that reason would make the hint disappear.
            if (!row.installed && strstr(row.reason, "image")) other_image = true;
            const float hh = ImGui::GetTextLineHeight() + 4;
            // Moves to the right edge, leaving a square as wide as the line is high for the
            // progress bar or the button.
            ImGui::SameLine(ImGui::GetContentRegionMax().x - hh);
            if (progress >= 0 && progress <= 99) {
                ImGui::ProgressBar(float(progress) / 100.0f, ImVec2(hh, hh), "");
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("Downloading\xE2\x80\xA6 %d%%", progress);
            } else if (downloads) {
                if (ImGui::Button("v##get", ImVec2(hh, hh))) {
                    // 0 means started and -2 means another download is running; anything else,
                    // including a missing callback, is a failure. The empty text on success also
                    // clears an older error from mod_status.
                    const int r = t->download_entry ? t->download_entry(c, i) : -1;
                    char text[200];
                    if (r == -2)
                        snprintf(text, sizeof text, "Already downloading \xE2\x80\x94 let it finish, then get %s.", row.name);
                    else if (r != 0)
                        snprintf(text, sizeof text, "Could not start the download for %s.", row.name);
                    else
                        text[0] = 0;
                    launcher_values::copy_cut(m->mod_status, sizeof m->mod_status, text);
                }
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip(row.installed ? "Get %s %s from the host again (replaces your copy \xE2\x80\x94 use "
                                                      "this if the mod is not working)"
                                                    : "Download %s %s from the host",
                                      row.name, row.version);
            } else {
                ImGui::TextColored(ImVec4(th.text_dim.r, th.text_dim.g, th.text_dim.b, 0.45f), "v");
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s %s cannot be downloaded from the host in this build", row.name, row.version);
            }
            ImGui::PopID();
        }
        if (rows == 0) muted(th, "The host has not enabled any mods \xE2\x80\x94 vanilla match.");
        ImGui::EndChild();
        // The guest may stay in the room with mods missing. If some are for another image, the
        // extra text explains that downloading them would not help.
        if (unavailable > 0) {
            char text[160];
            snprintf(text, sizeof text, "%d mod(s) unavailable. The match cannot start until they are.", unavailable);
            wrapped(th, th.danger, 520, text);
            if (other_image)
                wrapped(th, th.danger, 520,
                        "One or more mods target a different dump of this game than yours. Downloading will not help "
                        "\xE2\x80\x94 the host and you need the same disc image.");
        } else if (rows > 0) {
            ImGui::TextColored(iv(th.ok), "You have every mod this lobby needs.");
        }
        if (unavailable > 0 && downloads) {
            char text[400];
            snprintf(text, sizeof text,
                     "Download All fetches the %d missing mod(s) one after another; the arrow beside a row fetches just "
                     "that one. Downloading runs the host's code on your machine \xE2\x80\x94 only accept mods from a "
                     "host you trust.",
                     unavailable);
            wrapped(th, th.text_dim, 520, text);
            // While the overall progress is between 0 and 99, the bar and Cancel take the place of
            // the download button, so a second run cannot be started from here.
            const int overall = t->download_progress ? t->download_progress(c) : -1;
            if (overall >= 0 && overall <= 99) {
                ImGui::ProgressBar(float(overall) / 100.0f, ImVec2(320, 0));
                ImGui::SameLine();
                if (ImGui::Button("Cancel", ImVec2(100, 0)) && t->cancel_download) t->cancel_download(c);
            } else if (ImGui::Button(unavailable == 1 ? "Download" : "Download All", ImVec2(200, 0))) {
                if (!t->download_all || t->download_all(c) != 0)
                    launcher_values::copy_cut(m->mod_status, sizeof m->mod_status,
                                              "The download did not start. Leave and re-join to be offered these "
                                              "mods, or install them yourself.");
                else
                    m->mod_status[0] = 0;
            }
        } else if (unavailable > 0) {
            wrapped(th, th.text_dim, 520,
                    "This build cannot download mods from the host yet. Install them yourself to play. You can stay "
                    "in the lobby \xE2\x80\x94 the match simply will not start until every player has them.");
        }
        char transfer[256] = {};
        // The comma expression writes the terminator before the first character is tested, so the
        // text is a valid string by the time it is shown.
        if (t->transfer_error && t->transfer_error(c, transfer, sizeof transfer) && (transfer[255] = 0, transfer[0])) {
            char text[300];
            snprintf(text, sizeof text, "Transfer failed: %s", transfer);
            ImGui::TextColored(iv(th.danger), "%s", text);
        }
    }
    // Shared by both sides: the host's provider errors and the guest's download errors end up in
    // this one line.
    if (m->mod_status[0]) wrapped(th, th.danger, 520, m->mod_status);
    if (ImGui::Button("Close", ImVec2(120, 0))) {
        m->np.mods_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// The lobby's mods need files from the player's own copies of other games.
void mod_files_popup(LauncherModel* m, const LauncherTheme& th, const DeduzoLauncherCNetplayCallbacks* t, bool host)
{
    // Remembers the files that were missing when last looked at. Together with open_wanted this
    // lets the popup open by itself for new needs without coming back after "Later".
    static std::string seen;
    static bool open_wanted = false;
    const std::vector<LobbyMissingFile> missing = lobby_local_missing_files(m, t);
    std::string signature;
    // Lists each missing file by package, feature and resource id, so that the set can be compared
    // from frame to frame.
    for (const LobbyMissingFile& f : missing) signature += f.package_id + f.feature_id + "/" + f.resource.id + ";";
    if (missing.empty()) {
        open_wanted = false;
        seen.clear();
    } else if (signature != seen) {
        // Only a first or a longer list opens the popup. After "Later" with two files missing,
        // picking one of them shortens the list and stays quiet, while a newly enabled mod that
        // needs another file opens it again.
        if (signature.size() > seen.size() || seen.empty()) open_wanted = true;
        seen = signature;
    }
    if (open_wanted && !ImGui::IsPopupOpen("Mod files needed")) ImGui::OpenPopup("Mod files needed");
    if (!ImGui::BeginPopupModal("Mod files needed", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    wrapped(th, th.text, 520,
            host ? "Mods enabled for this lobby use files from your own copy of other games. Select them before you "
                   "start the match."
                 : "The host enabled mods that use files from your own copy of other games. Select them so the match "
                   "can start.");
    for (const LobbyMissingFile& f : missing) {
        ImGui::PushID((f.package_id + f.feature_id + f.resource.id).c_str());
        ImGui::Separator();
        ImGui::TextUnformatted(f.resource.label);
        ImGui::SameLine();
        ImGui::TextColored(iv(th.text_dim), "(%s)", f.plan_name.c_str());
        if (f.resource.description[0]) wrapped(th, th.text_dim, 520, f.resource.description);
        wrapped(th, th.text_dim, 520, f.resource.status[0] ? f.resource.status : "Not selected");
        if (ImGui::Button(f.resource.path[0] ? "Change file" : "Select file"))
            pick_mod_feature_resource(m, f.package_id.c_str(), f.feature_id.c_str(), f.resource, nullptr);
        ImGui::PopID();
    }
    ImGui::Separator();
    // The button comes first in the condition so that it is always drawn. The second part closes
    // the popup once nothing is missing any more, since open_wanted was then cleared above.
    if (ImGui::Button("Later", ImVec2(120, 0)) || !open_wanted) {
        open_wanted = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Shows the room panel and the match settings. Guests see the same controls disabled, with the
// values the host chose.
void settings_modal(LauncherModel* m, const LauncherTheme& th, const DeduzoLauncherCNetplayCallbacks* t, bool host)
{
    void* c = t->context;
    NpPageState& s = m->np;
    if (s.settings_open && !ImGui::IsPopupOpen("Lobby Settings")) ImGui::OpenPopup("Lobby Settings");
    launcher_center_next_window(ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(520, 0));
    bool open = true;
    if (!ImGui::BeginPopupModal("Lobby Settings", &open, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (!open) s.settings_open = 0;
    draw_lobby_room_panel(m, th, t);
    ImGui::Dummy(ImVec2(0, 14));
    ImGui::TextColored(iv(th.link), "MATCH SETTINGS");
    if (!host) {
        ImGui::SameLine();
        muted(th, " (set by the host)");
    }
    // A guest's values are read again on each frame to follow the host. The host's are read once
    // after the sync flag is cleared, since reading them each time could overwrite a value being
    // edited.
    if (!host || !s_lobby_settings_synced) {
        s_lobby_settings_synced = true;
        // Delay is held to 2 to 20 frames and prediction to 2 to 16. A service that reports 0
        // gives 2, and without a callback the current value is kept.
        m->lobby_input_delay = clamp(t->input_delay ? t->input_delay(c) : m->lobby_input_delay, 2, 20);
        m->lobby_input_prediction = clamp(t->input_prediction ? t->input_prediction(c) : m->lobby_input_prediction, 2, 16);
    }
    if (!host) ImGui::BeginDisabled();
    // The type can be shown only if the service can count, name and report it; otherwise the combo
    // is left out.
    const int kinds = t->connection_type_count && t->connection_type_label && t->connection_type
                          ? t->connection_type_count(c)
                          : 0;
    if (kinds > 0) {
        const int current = t->connection_type(c);
        char name[128] = {};
        // Stays as it is when the current type matches none of the listed ones. It is a string of
        // its own because the same name buffer is passed to each label call.
        std::string preview = "Unsupported connection type";
        for (int i = 0; i < kinds; ++i) {
            const char* n = t->connection_type_label(c, i, name);
            if (n && i == current) preview = n;
        }
        if (ImGui::BeginCombo("Connection type", preview.c_str())) {
            for (int i = 0; i < kinds; ++i) {
                const char* n = t->connection_type_label(c, i, name);
                if (n && ImGui::Selectable(n, i == current) && t->set_connection_type) t->set_connection_type(c, i);
            }
            ImGui::EndCombo();
        }
    }
    // With this off, lobby_start_match works out the delay from the players' latency when the
    // match starts.
    bool manual = s.manual_delay != 0;
    ImGui::TextUnformatted("Manual Input Delay");
    ImGui::SameLine();
    muted(th, "(frames)");
    if (ImGui::Checkbox("##manual_input_delay", &manual)) s.manual_delay = manual;
    ImGui::SameLine();
    if (!manual) ImGui::BeginDisabled();
    ImGui::SetNextItemWidth(140);
    if (ImGui::InputInt("##lobby_input_delay", &m->lobby_input_delay, 1)) {
        // The field accepts any typed number, so it is brought into range before the service sees
        // it: 50 becomes 20.
        m->lobby_input_delay = clamp(m->lobby_input_delay, 2, 20);
        if (t->set_input_delay) t->set_input_delay(c, m->lobby_input_delay);
    }
    if (!manual) ImGui::EndDisabled();
    // Prediction matters only with rollback, so without it the entire group is disabled. The
    // disabled blocks nest and are ended in reverse order.
    const bool rollback = s.rollback != 0;
    if (!rollback) ImGui::BeginDisabled();
    bool manual_p = s.manual_prediction != 0;
    ImGui::TextUnformatted("Manual Input Prediction");
    ImGui::SameLine();
    muted(th, "(frames)");
    if (ImGui::Checkbox("##manual_input_prediction", &manual_p)) s.manual_prediction = manual_p;
    ImGui::SameLine();
    if (!manual_p) ImGui::BeginDisabled();
    ImGui::SetNextItemWidth(140);
    if (ImGui::InputInt("##lobby_input_prediction", &m->lobby_input_prediction, 1)) {
        m->lobby_input_prediction = clamp(m->lobby_input_prediction, 2, 16);
        if (t->set_input_prediction) t->set_input_prediction(c, m->lobby_input_prediction);
    }
    if (!manual_p) ImGui::EndDisabled();
    if (!rollback) ImGui::EndDisabled();
    if (launcher_model_multitap_analog_available(m)) {
        // The service's value wins over the saved setting; a change is written to both.
        bool analog = t->multitap_analog ? t->multitap_analog(c) != 0 : m->settings.multitap_analog != 0;
        if (ImGui::Checkbox("Multitap analog (hack)", &analog)) {
            m->settings.multitap_analog = analog;
            if (t->set_multitap_analog) t->set_multitap_analog(c, analog);
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Host-enforced DualShock sticks on multitap tap seats for this match "
                              "(match_caps.multitap_analog). Off = faithful digital taps. Peers apply the host "
                              "setting at launch.");
    }
    if (!host) ImGui::EndDisabled();
    if (ImGui::Button("Close", ImVec2(120, 0))) {
        s.settings_open = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

} // namespace

// Gives the first reason the host cannot start yet, or null if the match may start. The order
// matters: what the host must do comes before what others must do, and a host alone in the room is
// first told to wait for a player. The texts are literals, so the pointer stays valid.
const char* lobby_play_blocker(const LobbySnapshot& s)
{
    if (s.seated < 2) return "Waiting for another player to join";
    if (s.local_cannot_launch) return "Select your copy of the game first";
    if (s.local_missing > 0) return "Select the files this lobby's mods need first";
    if (s.not_ready > 0) return "Waiting for every player to be ready (their copy of the game, or this lobby's mods)";
    if (s.files_needed > 0) return "Waiting for every player to select the files this lobby's mods need";
    return nullptr;
}

// Settles the automatic settings, reports whether the plan is ready, and asks the service to
// start. The footer calls it only from an enabled PLAY button, after lobby_play_blocker found
// nothing.
void lobby_start_match(LauncherModel* m, const LobbySnapshot& s)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    const bool rollback = m->np.rollback != 0;
    // The worst latency among everyone else, spectators included, because the delay has to cover
    // the slowest. Unknown ones are negative and drop out against the 0: from 40, -1 and 85 comes
    // 85.
    int d = 0;
    for (int i = 0; i < 8; ++i)
        if (s.seat_present[i] && !s.seats[i].self) d = std::max(d, s.seats[i].latency);
    for (int i = 0; i < 4; ++i)
        if (s.spectator_present[i] && !s.spectators[i].self) d = std::max(d, s.spectators[i].latency);
    if (!m->np.manual_delay && t->set_input_delay) {
        // Goes first because the prediction below is worked out from the delay, whether that was
        // set by hand or here.
        m->lobby_input_delay = np_auto_input_delay(d, rollback);
        t->set_input_delay(c, m->lobby_input_delay);
    }
    if (rollback && !m->np.manual_prediction && t->set_input_prediction) {
        m->lobby_input_prediction = np_auto_input_prediction(m->lobby_input_delay);
        t->set_input_prediction(c, m->lobby_input_prediction);
    }
    // The plan is ready only when nothing in it is missing; a service that has no plan counts as
    // ready. This is sent before the start request.
    if (t->set_plan_ready) t->set_plan_ready(c, !(t->plan_state && t->plan_state(c)));
    if (!t->start_match || t->start_match(c, &m->settings)) {
        status(m, "Could not start lobby (need at least two players, or server rejected start).");
        return;
    }
    m->np_status[0] = 0;
    // If the service is ready at once, the launch happens now. Otherwise draw_lobby checks again
    // on each frame.
    if (t->launch_ready && t->launch_ready(c))
        np_try_launch(m);
    else
        status(m, "Starting match\xE2\x80\xA6");
}

// Keeps the view in step with whether the player is in a room: view 7 while in one, view 3 after
// it ends, whoever ended it. It acts only on a difference, so it can be called again and again.
// Without an in_lobby callback the model's own lan_room decides.
void np_follow_lobby_view(LauncherModel* m)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    const bool in_room = t->in_lobby ? t->in_lobby(t->context) != 0 : m->lan_room != 0;
    if (in_room && m->view != 7) {
        launcher_model_set_view(m, 7);
        s_lobby_settings_synced = false;
    } else if (!in_room && m->view == 7) {
        // Clears what the room left in the model and asks for a fresh list, since the old one
        // still dates from before the room.
        m->lan_room = 0;
        m->room_players = 0;
        s_lobby_settings_synced = false;
        launcher_model_set_view(m, 3);
        m->np.list_started = 0;
    }
}

void draw_lobby(LauncherModel* m, const LauncherTheme& th)
{
    // Reports this player's readiness, polls for the launch, and then draws the room from a single
    // snapshot. The modals come last.
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    view_size_choice(m);
    if (t->pump) t->pump(c);
    np_ingest_last_error(m, t);
    // Sent on each frame, so choosing or losing a game copy reaches the others without a separate
    // step.
    if (t->set_local_ready) t->set_local_ready(c, launcher_model_can_launch(m));
    if (t->launch_ready && t->launch_ready(c)) np_try_launch(m);
    const bool in_room = t->in_lobby ? t->in_lobby(c) != 0 : m->lan_room != 0;
    // The room can end during the pump. This stops before a snapshot is taken, and
    // np_follow_lobby_view is what changes the view.
    if (!in_room) {
        muted(th, "Leaving lobby\xE2\x80\xA6");
        return;
    }
    LobbySnapshot s;
    // Taken after the pump and used for everything below, so the tables, notes and modals agree
    // with each other within a frame.
    np_lobby_snapshot(m, t, &s);
    const float avail = ImGui::GetContentRegionAvail().x;
    // From 920 the seats and the chat stand side by side: at 1000 the seats get 600, then 20 of
    // gap and 380 of chat. Below that they are stacked with fixed heights.
    const bool wide = avail >= 920;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("lobby_seats", ImVec2(wide ? avail - 380 - 20 : 0, wide ? 0 : 360), false);
    ImGui::TextColored(iv(th.link), "PLAYERS");
    ImGui::SameLine();
    ImGui::TextColored(iv(th.text_dim), "  %d / %d seated", s.seated, s.max_seats);
    if (m->np_status[0]) wrapped(th, th.danger, 0, m->np_status);
    ImGui::Spacing();
    if (s.link_lobby) {
        ImGui::TextColored(iv(th.accent), "DUR-Ezuz lobby");
        ImGui::SameLine();
        muted(th, " \xE2\x80\x94 two linked consoles, 2 players each");
        muted(th, "Console A \xE2\x80\x94 Players 1 & 2");
        seat_table(m, th, t, s, "lobby_players_a", false, 0, 2);
        ImGui::Spacing();
        muted(th, "Console B \xE2\x80\x94 Players 3 & 4");
        // Console B has rows 2 and 3 at most. With 3 seats it shows one row, and with 2 it shows
        // only the headings.
        seat_table(m, th, t, s, "lobby_players_b", false, 2, std::min(s.max_seats, 4));
        // With exactly 3 seats only seat 2 is looked at, since seat 3 does not exist; with 4 both
        // have to be empty.
        if (s.max_seats < 3 || (!s.seat_present[2] && (s.max_seats == 3 || !s.seat_present[3])))
            muted(th, "Console B is empty \xE2\x80\x94 the match will start as a standard 2-player race.");
    } else {
        if (s.spectator_capacity >= 1) muted(th, "Players");
        seat_table(m, th, t, s, "lobby_players", false, 0, s.max_seats);
    }
    if (s.spectator_capacity >= 1) {
        ImGui::Spacing();
        muted(th, "Spectators");
        seat_table(m, th, t, s, "lobby_spectators", true, 0, s.spectator_capacity);
    }
    room_notes(m, th, t, s);
    if (t->swap_result) {
        // As handled here, 1 is a request still waiting and -1 is a refusal that stays until the
        // player presses OK. A result of 2 needs no message and is cleared at once.
        const int r = t->swap_result(c);
        if (r == 1) {
            muted(th, "Waiting for the other player to accept the seat swap\xE2\x80\xA6");
        } else if (r == -1) {
            ImGui::TextColored(iv(th.danger), "That player kept their seat.");
            if (ImGui::SmallButton("OK##swapres") && t->clear_swap_result) t->clear_swap_result(c);
        } else if (r == 2 && t->clear_swap_result) {
            t->clear_swap_result(c);
        }
    }
    if (ImGui::GetTime() < s_swap_decline_until)
        ImGui::TextColored(iv(th.text_dim), "Declining seat requests for another %d s.",
                           int(s_swap_decline_until - ImGui::GetTime()) + 1);
    ImGui::EndChild();
    if (wide)
        ImGui::SameLine(0, 20);
    else
        ImGui::Dummy(ImVec2(0, 12));
    ImGui::BeginChild("lobby_side", ImVec2(wide ? 380 : 0, wide ? 0 : 320), false);
    if (t->lobby_chat_send && t->lobby_chat_count && t->lobby_chat_get) {
        const ChatPanelIo io{c, t->lobby_chat_send, t->lobby_chat_count,
                             t->lobby_chat_get};
        draw_chat_panel(m, th, io, "lobby_chat", "CHAT", "Say hello \xE2\x80\x94 everyone in the room sees this.",
                        "Message the lobby\xE2\x80\xA6", "Chat is not available in this room.", m->np.lobby_chat_edit,
                        sizeof m->np.lobby_chat_edit, &m->np.lobby_chat_seq, &m->np.lobby_chat_refocus);
    } else {
        ImGui::TextColored(iv(th.link), "CHAT");
        ImGui::Spacing();
        wrapped(th, th.text_dim, 0, "This build does not have lobby chat.");
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    // The modals are drawn after both child windows have ended, so they belong to the page and not
    // to one of its columns.
    settings_modal(m, th, t, s.local_is_host);
    incoming_swap(t);
    game_copy_modal(m, th);
    mods_modal(m, th, t, s.local_is_host);
    // Waits until the game copy is chosen, so the two requests do not compete for the player's
    // attention.
    if (launcher_model_can_launch(m)) mod_files_popup(m, th, t, s.local_is_host);
}

void draw_lobby_footer(LauncherModel* m, const LauncherTheme& th, ImVec2 origin, float width)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    // The footer takes its own snapshot, because it is drawn separately from draw_lobby.
    LobbySnapshot s;
    np_lobby_snapshot(m, t, &s);
    ImGui::SetCursorScreenPos(origin);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.72f, 0.2f, 0.24f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0.84f, 0.28f, 0.32f, 1));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0.58f, 0.14f, 0.18f, 1));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    if (ImGui::Button("Leave Lobby", ImVec2(150, 46))) {
        // Resets the room's own state so the next room starts fresh: the game copy modal may ask
        // again, and its settings and mods windows do not open by themselves. Clearing
        // list_started reloads the list.
        s_lobby_rom_dismissed = false;
        m->lan_room = 0;
        m->np.settings_open = m->np.mods_open = 0;
        m->room_max_players = 0;
        if (t->leave_lobby) t->leave_lobby(c, 0);
        launcher_model_set_view(m, 3);
        m->np.list_started = 0;
    }
    // Matches the four colours pushed for the red button; the count has to follow if one is added.
    ImGui::PopStyleColor(4);
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 160, origin.y));
    if (ImGui::Button(s.local_is_host ? "Settings" : "Room Info", ImVec2(130, 46))) {
        // Makes the host's fields take the service's current values again when the window opens.
        s_lobby_settings_synced = false;
        m->np.settings_open = 1;
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", s.local_is_host ? "Room address, match settings, and the mod plan"
                                                : "Room address and the settings the host chose");
    if (m->mod_provider) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x + 300, origin.y));
        if (ImGui::Button(s.local_is_host ? "Mods" : "View Mods", ImVec2(130, 46))) m->np.mods_open = 1;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", s.local_is_host ? "Pick the mods everyone in this lobby will run"
                                                    : "See the mods the host has enabled for this lobby");
    }
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width - 210, origin.y));
    if (s.local_is_host) {
        const char* why = lobby_play_blocker(s);
        // PLAY is enabled only when nothing blocks it, and the same reason text serves as the
        // tooltip while it is disabled.
        if (neon_cta("##lobby_play", "PLAY", ImVec2(210, 46), why == nullptr, true)) lobby_start_match(m, s);
        if (why && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", why);
    } else if (s.local_cannot_launch) {
        char label[80];
        snprintf(label, sizeof label, "Select %s\xE2\x80\xA6", m->media_word && *m->media_word ? m->media_word : "ROM");
        if (neon_cta("##lobby_select_rom", label, ImVec2(210, 46), true, true)) lobby_pick_game_rom(m);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("The match cannot start until you select your copy of the game.");
    } else {
        // Centres the line in the 46 high button row, so it sits level with the buttons.
        ImGui::SetCursorScreenPos(ImVec2(origin.x + width - 210, origin.y + (46 - ImGui::GetTextLineHeight()) / 2));
        muted(th, "Waiting for the host to start\xE2\x80\xA6");
    }
}

void lobby_pick_game_rom(LauncherModel* m)
{
    char title[64];
    snprintf(title, sizeof title, "Select %s", m->media_word && *m->media_word ? m->media_word : "ROM");
    // Decides once whether the patterns, their count and the label come from the model or from the
    // profile. All three must have the same source, or the count would not fit the array.
    const bool own = m->media_patterns && m->media_pattern_count > 0;
    const LauncherSystemProfile* p = m->profile;
    request_rom_picker(m, title, own ? m->media_patterns : p ? p->media_patterns : nullptr,
                       own ? m->media_pattern_count : p ? p->media_pattern_count : 0,
                       own ? m->media_picker_label : p ? p->media_picker_label : nullptr, false);
}

// ---- the lobby list's footer ----

namespace {

// Checks the disc first and then the name, and only then opens the host modal. A player sent to
// the name modal has to press Host Lobby again afterwards.
void footer_host(LauncherModel* m)
{
    if (!launcher_model_netplay_disc_ok(m)) {
        status(m, m->disc_verdict.note[0] ? m->disc_verdict.note : "Mount the supported .cue dump before hosting.");
        return;
    }
    if (!np_effective_name(m)[0]) {
        copy_cut(m->player_name, sizeof m->player_name, np_effective_name(m));
        m->name_modal_open = 1;
        return;
    }
    m->host_lan = m->np.mode == 1;
    // Online hosting needs the lobby server, so the connection is started before the modal opens;
    // LAN hosting goes without it.
    if (m->np.mode != 1) np_connect_and_list(m);
    np_refresh_host_ip(m);
    // Fills in a default only when the field is empty, so a name used before is kept.
    if (!m->lobby_name[0]) snprintf(m->lobby_name, sizeof m->lobby_name, "%.63s's Lobby", np_effective_name(m));
    // A password typed for an earlier lobby is never carried over to the next one.
    m->host_password[0] = 0;
    m->host_modal_open = 1;
}

void footer_network_settings(LauncherModel* m, const DeduzoLauncherCNetplayCallbacks* t)
{
    const char* current = t->server_label ? t->server_label(t->context) : nullptr;
    // Fills the edit field with the server in use now, which also drops an edit that was typed
    // earlier but not applied.
    copy_cut(m->lobby_server, sizeof m->lobby_server, current ? current : "");
    m->np.network_settings_open = 1;
}

void footer_refresh(LauncherModel* m, const DeduzoLauncherCNetplayCallbacks* t)
{
    if (m->np.mode == 1) {
        if (t->refresh_lobbies) t->refresh_lobbies(t->context);
        m->np_status[0] = 0;
    } else {
        np_connect_and_list(m);
    }
    // The rows may come back in another order, so the old index could mean another lobby.
    m->selected_lobby = -1;
}

} // namespace

void draw_netplay_footer(LauncherModel* m, const LauncherTheme& th, float x0, float y1, float width)
{
    // Draws the list's actions as a row of buttons, or as one menu when the page is narrow. Both
    // forms share the same handlers, so a change to an action reaches both.
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    if (!t) return;
    void* c = t->context;
    const bool offered = t->automatch_active && t->automatch_active(c);
    const int state = t->automatch_state ? t->automatch_state(c) : 0;
    // Queued means no opponent yet. States 2 and 3 mean an offer is open, during which the
    // automatch control is disabled.
    const bool queued = state == 1, waiting_offer = state == 2 || state == 3;
    const int seconds = t->automatch_seconds ? t->automatch_seconds(c) : 0;
    char raw[80], caption[80];
    if (queued)
        snprintf(raw, sizeof raw, "\xE2\x9A\xA1 %s %d:%02d", "Queued", seconds / 60, seconds % 60);
    else
        snprintf(raw, sizeof raw, "\xE2\x9A\xA1 %s", "Automatch");
    emoji_display(raw, caption, sizeof caption);
    const bool lan = m->np.mode == 1;
    // One action for both layouts: it leaves the queue if the player is in one, opens the picker
    // if there are several queues, and otherwise queues straight away.
    const auto automatch = [&]() {
        if (queued) {
            if (t->leave_automatch) t->leave_automatch(c);
        } else if (t->automatch_queue_count && t->automatch_queue_count(c) > 1) {
            m->np.automatch_open = 1;
        } else {
            np_automatch_queue(m, "");
        }
    };
    ImGui::SetCursorPos(ImVec2(x0, y1));
    // The full row needs 190 + 10 + 170 + 10 + 120 = 500 on the left and 190 on the right, 690 in
    // all, so at 708 a gap of 18 is left between the groups.
    if (width < 708) {
        if (ImGui::Button("Actions##np_footer", ImVec2(160, 46))) ImGui::OpenPopup("##netplay_footer_menu");
        if (ImGui::BeginPopup("##netplay_footer_menu")) {
            ImGui::BeginChild("##np_footer_scroll", ImVec2(220, 168), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
            if (ImGui::Selectable("Host Lobby")) footer_host(m);
            if (ImGui::Selectable("Network Settings")) footer_network_settings(m, t);
            if (ImGui::Selectable("Refresh")) footer_refresh(m, t);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reload server lobbies and rescan LAN/Direct IP");
            if (lan) {
                if (ImGui::Selectable("Join Direct")) m->np.join_direct_open = 1;
            } else {
                // Neither value is changed by the click handler, so the second test matches the
                // first and the pair stays balanced.
                if (!offered || waiting_offer) ImGui::BeginDisabled();
                if (ImGui::Selectable(caption)) automatch();
                if (!offered || waiting_offer) ImGui::EndDisabled();
            }
            ImGui::EndChild();
            ImGui::EndPopup();
        }
        return;
    }
    if (neon_cta("##np_host", "Host Lobby", ImVec2(190, 46), true, true)) footer_host(m);
    ImGui::SameLine(0, 10);
    if (ImGui::Button("Network Settings", ImVec2(170, 46))) footer_network_settings(m, t);
    ImGui::SameLine(0, 10);
    if (ImGui::Button("Refresh", ImVec2(120, 46))) footer_refresh(m, t);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Reload server lobbies and rescan LAN/Direct IP");
    // The last button is placed from the right edge: Join Direct in LAN mode, automatch online.
    ImGui::SetCursorPos(ImVec2(x0 + width - 190, y1));
    if (lan) {
        if (ImGui::Button("Join Direct", ImVec2(190, 46))) m->np.join_direct_open = 1;
        return;
    }
    // Saved before the button is drawn, because the waiting count is centred under it further
    // down.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    if (neon_cta("##np_automatch", caption, ImVec2(190, 46), offered && !waiting_offer, true)) automatch();
    // Also shown while the button is disabled, because that is when the player needs the reason.
    // The first case that fits is used, from no support at all down to the normal hint.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        const int others = t->automatch_match ? t->automatch_match(c) : 0;
        ImGui::SetTooltip("%s", !t->automatch_state ? "This build has no automatch support yet"
                                : !offered          ? "This lobby server does not offer automatch"
                                : waiting_offer     ? "Answer the match offer to continue"
                                : queued            ? (others > 0 ? "Others are waiting in this queue - click to leave"
                                                                  : "Nobody else is waiting yet - click to leave")
                                                    : "Queue for a match against anyone else waiting");
    }
    if (queued) {
        char line[32];
        snprintf(line, sizeof line, "%d waiting", t->automatch_match ? t->automatch_match(c) : 0);
        const float tw = ImGui::CalcTextSize(line).x;
        // Centres the count 2 below the button: a text 60 wide starts (190 - 60) / 2 = 65 from its
        // left edge.
        ImGui::SetCursorScreenPos(ImVec2(at.x + (190 - tw) / 2, at.y + 46 + 2));
        ImGui::TextColored(iv(th.text_dim), "%s", line);
    }
}
