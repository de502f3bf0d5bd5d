// The netplay sign-in view (see launcher_signin_view.h).
#include "launcher/launcher_signin_view.h"

#include <stdio.h>

#include "imgui.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"
#include "launcher/netplay_helpers.h"

namespace {

// When the current wait for the browser began; 0 when not waiting.
double s_signin_waiting_since = 0;

void wrapped(const LauncherColor& c, const char* text)
{
    // The wrap position is window-local, hence the cursor's X plus 640 rather than 640 alone. The
    // push needs its matching pop, or later text in the window would wrap there too.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 640);
    ImGui::TextColored(iv(c), "%s", text);
    ImGui::PopTextWrapPos();
}

} // namespace

void draw_netplay_signin_view(LauncherModel* m, const LauncherTheme& th)
{
    const DeduzoLauncherCNetplayCallbacks* t = np_table(m);
    void* c = t ? t->context : nullptr;
    // Pumped before the state is read, so a change it brings about is acted on in this same frame.
    if (t && t->pump) t->pump(c);
    // Without a table or a state callback this is 0, which draws the plain sign-in offer. 1 is
    // waiting for the browser, 2 signed in, 3 a failure that may carry a message.
    const int state = t && t->sign_in_state ? t->sign_in_state(c) : 0;
    // Leaves before anything is drawn; the list state and status text are set before the view
    // changes, so the next view starts from them.
    if (state == 2) {
        m->np.mode = 2;
        m->np.list_started = 0;
        launcher_values::put(m->np_status, "Connecting to lobby server\xE2\x80\xA6");
        launcher_model_set_view(m, 3);
        return;
    }
    ImGui::TextColored(iv(th.link), "%s", "SIGN IN");
    wrapped(th.text, "Signing in with Discord gives you a name that is yours across sessions and devices, on this "
                     "server and any other that uses it.");
    wrapped(th.text_dim, "Online play on this server needs an account. LAN and Direct IP do not \xE2\x80\x94 go back "
                         "and pick those to play without signing in.");
    ImGui::Dummy(ImVec2(0, 16));
    if (state == 1) {
        // Only the first waiting frame takes the time; overwriting it on each frame would keep the
        // ten-second hint below from ever showing.
        if (s_signin_waiting_since == 0) s_signin_waiting_since = ImGui::GetTime();
        ImGui::TextColored(iv(th.link), "%s", "Waiting for Discord\xE2\x80\xA6");
        wrapped(th.text_dim, "Finish signing in on the page that opened in your browser. This screen will move on by "
                             "itself.");
        if (ImGui::GetTime() - s_signin_waiting_since > 10.0) {
            wrapped(th.text_dim, "Still waiting. If the browser never opened, or you closed the page, start again:");
            if (ImGui::Button("Retry Discord Sign In", ImVec2(240, 36))) {
                // Restarts the count: a wait begun at 100 s offers Retry after 110 s, and pressing
                // it at 115 s hides the offer until after 125 s.
                s_signin_waiting_since = ImGui::GetTime();
                if (t && t->sign_in) t->sign_in(c);
            }
        }
    } else {
        // Back to the "not waiting" mark, so the next wait is timed from its own start.
        s_signin_waiting_since = 0;
        // The button comes first in the condition so that it is drawn even when there is no
        // sign_in to call.
        if (ImGui::Button("Sign in with Discord", ImVec2(240, 40)) && t && t->sign_in) t->sign_in(c);
        const char* e = state == 3 && t && t->sign_in_message ? t->sign_in_message(c) : nullptr;
        if (e && *e) wrapped(th.danger, e);
    }
    ImGui::Dummy(ImVec2(0, 20));
    if (ImGui::Button("Back", ImVec2(120, 34))) launcher_model_set_view(m, 8);
}
