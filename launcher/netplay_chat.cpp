// Emoji display form, flags and the chat panel.
#include "launcher/netplay_chat.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "launcher/deduzo_emoji.h"
#include "launcher/deduzo_emoji_sprites.h"
#include "launcher/deduzo_moderation.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"
#include "launcher/netplay_pages.h"

namespace {

// Sprite height shared by the whole display path: emoji_display looks sprites up at this size, and
// the edit callback, the flags and the chat panel go through it. At 0 or less no lookup is made
// and emoji bytes pass through as text.
int s_px = 0;

// Writes one code point as one to four bytes without a terminator and returns the count; `out`
// needs room for four. U+1F1E6 becomes F0 9F 87 A6.
size_t utf8(uint32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace

void emoji_display_set_pixels(int px)
{
    s_px = px;
    emoji_sprites_set_pixels(px);
}

// Copies plain text up to the next emoji, then the sprite's glyph or, without a sprite, the
// emoji's own bytes, and repeats. The output is cut to fit and terminated; null or empty text
// gives an empty string.
void emoji_display(const char* text, char* out, size_t size)
{
    if (!out || size == 0) return;
    out[0] = 0;
    if (!text || !*text) return;
    const size_t n = strlen(text);
    size_t in = 0, o = 0;
    const auto put = [&](const char* bytes, size_t len) {
        if (o + len > size - 1) len = size - 1 - o;
        memcpy(out + o, bytes, len);
        o += len;
    };
    while (in < n && o < size - 1) {
        size_t at = 0, len = 0;
        if (!deduzo_emoji_scan(text, n, in, &at, &len)) {
            put(text + in, n - in);
            break;
        }
        put(text + in, at - in);
        if (o >= size - 1) break;
        const int sprite = s_px > 0 ? emoji_sprite_for(text + at, len, s_px) : -1;
        if (sprite < 0) {
            put(text + at, len);
        } else {
            char bytes[4];
            const size_t k = utf8(emoji_sprites()[size_t(sprite)].code_point, bytes);
            // A glyph goes in whole or not at all, since part of it would be broken UTF-8. With
            // size 8 and a 3-byte glyph, o = 4 still fits and o = 5 stops.
            if (o + k >= size) break;
            put(bytes, k);
        }
        in = at + len;
    }
    out[o] = 0;
}

int emoji_input_callback(ImGuiInputTextCallbackData* d)
{
    if (d->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    char real[1024], shown[1024];
    // The buffer may hold glyphs from earlier edits, so it is restored to real sequences before
    // the whole text is converted again.
    emoji_restore(d->Buf, real, sizeof real);
    emoji_display(real, shown, sizeof shown);
    const int len = int(strlen(shown));
    if (strcmp(shown, d->Buf) == 0) return 0;
    if (len >= d->BufSize) return len;
    int cursor = d->CursorPos < 0 ? 0 : d->CursorPos;
    if (cursor > d->BufTextLen) cursor = d->BufTextLen;
    if (cursor > 1023) cursor = 1023;
    // The text before the cursor takes the same two steps, and its new length is the new cursor.
    // If a 4-byte emoji after "a" becomes a 3-byte glyph, a cursor at 5 moves to 4.
    char head[1024], head_real[1024], head_shown[1024];
    memcpy(head, d->Buf, size_t(cursor));
    head[cursor] = 0;
    emoji_restore(head, head_real, sizeof head_real);
    emoji_display(head_real, head_shown, sizeof head_shown);
    // ImGui's edit calls keep its text length and dirty flag right. They also move the cursor, so
    // it is set after them.
    d->DeleteChars(0, d->BufTextLen);
    d->InsertChars(0, shown);
    d->CursorPos = d->SelectionStart = d->SelectionEnd = int(strlen(head_shown));
    return 0;
}

void np_draw_country_flag(const LauncherTheme& th, const char* code)
{
    if (!code) return;
    const int a = toupper(static_cast<unsigned char>(code[0]));
    // The second letter is read only when the first is not the terminator, so an empty code is not
    // read past its end.
    const int b = a ? toupper(static_cast<unsigned char>(code[1])) : 0;
    if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return;
    const char* backend = deduzo_emoji_backend_name();
    if ((deduzo_emoji_backend_available() && !(backend && strcmp(backend, "directwrite") == 0)) ||
        deduzo_emoji_flags_has(char(a), char(b))) {
        // Two regional indicators of four bytes each and a terminator fill the 9 bytes: "US" gives
        // U+1F1FA U+1F1F8.
        char pair[9];
        size_t k = utf8(0x1F1E6 + uint32_t(a - 'A'), pair);
        k += utf8(0x1F1E6 + uint32_t(b - 'A'), pair + k);
        pair[k] = 0;
        char shown[32];
        emoji_display(pair, shown, sizeof shown);
        ImGui::TextUnformatted(shown);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%c%c", a, b);
    } else {
        ImGui::TextColored(iv(th.text_dim), "[%c%c]", a, b);
    }
    ImGui::SameLine(0, 6);
}

const char* np_chat_trim(char* text)
{
    const char* start = text;
    while (*start == ' ') ++start;
    if (!*start) return nullptr;
    // Ends at the latest on the non-blank found above. "  hi " is cut to "  hi" and the result
    // points at its "h".
    size_t n = strlen(text);
    while (n && text[n - 1] == ' ') text[--n] = 0;
    return start;
}

void draw_chat_panel(LauncherModel* m, const LauncherTheme& th, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* send_error, char* edit,
                     size_t edit_size, uint32_t* last_sequence, uint8_t* refocus)
{
    ImGui::PushID(id);
    ImGui::TextColored(iv(th.link), "%s", title);
    ImGui::Spacing();
    const float h = std::max(80.0f, ImGui::GetContentRegionAvail().y - (ImGui::GetFrameHeight() + 10));
    ImGui::BeginChild("##chat_log", ImVec2(0, h), true);
    ImGui::PushTextWrapPos(0);
    const int n = io.count ? io.count(io.context) : 0;
    uint32_t seq = last_sequence ? *last_sequence : 0;
    bool any = false;
    if (n < 1) ImGui::TextColored(iv(th.text_dim), "%s", empty_text);
    for (int i = 0; i < n && io.get; ++i) {
        ChatPanelMessage msg{};
        if (!io.get(io.context, i, &msg)) continue;
        msg.sender[63] = msg.message_id[39] = msg.account[39] = msg.text[255] = 0;
        // Noted before the ignore check, so a hidden message also counts as seen and does not
        // trigger the scroll again every frame.
        seq = msg.sequence;
        any = true;
        char text[640];
        emoji_display(msg.text, text, sizeof text);
        if (msg.system) {
            ImGui::TextColored(iv(th.text_dim), "%s", text);
            continue;
        }
        if (!msg.own && deduzo_moderation_is_ignored(msg.account)) continue;
        char name[128];
        emoji_display(msg.sender[0] ? msg.sender : "?", name, sizeof name);
        ImGui::PushID(i);
        ImGui::TextColored(iv(msg.own ? th.ok : th.accent), "%s", name);
        if (!msg.own) np_player_menu(m, th, msg.account, msg.sender, msg.message_id);
        ImGui::SameLine(0, 6);
        ImGui::TextUnformatted(text);
        ImGui::PopID();
    }
    // Scrolls only when the last message read has a new sequence; otherwise a reader who scrolled
    // back would be pulled down each frame.
    if (any && last_sequence && seq != *last_sequence) {
        ImGui::SetScrollHereY(1.0f);
        *last_sequence = seq;
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 72 - 8);
    if (refocus && *refocus) {
        ImGui::SetKeyboardFocusHere();
        *refocus = 0;
    }
    const bool enter = ImGui::InputTextWithHint("##chat_edit", hint, edit, edit_size,
                                                ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackEdit,
                                                emoji_input_callback);
    // Enter takes the focus from the field, so the next frame gives it back.
    if (enter && refocus) *refocus = 1;
    ImGui::SameLine(0, 8);
    const bool send = ImGui::Button("Send", ImVec2(72, 0));
    const char* line = enter || send ? np_chat_trim(edit) : nullptr;
    if (line) {
        char real[1024];
        // The service gets real emoji sequences, since the glyph code points mean something only
        // with this program's sprites. A failed or absent send keeps the typed text for another
        // try.
        emoji_restore(line, real, sizeof real);
        if (io.send && io.send(io.context, real) == 0)
            edit[0] = 0;
        else
            launcher_values::copy_cut(m->np_status, sizeof m->np_status, send_error);
    }
    ImGui::PopID();
}
