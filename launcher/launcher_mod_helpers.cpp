// Mod page helpers: list order, option widgets, author links, failure
// texts, the commit before play and the install completion.
#include "launcher/launcher_mod_helpers.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <unordered_map>

#include "imgui.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_ui_theme.h"
#include "platform/psx_sdl_url.h"

namespace {

void set_status(LauncherModel* m, const char* text) { snprintf(m->mod_status, sizeof m->mod_status, "%s", text); }


// Always ends the text with a zero byte, cuts it to 127 bytes and turns null into an empty string.
void copy128(char out[128], const char* text) { snprintf(out, 128, "%s", text ? text : ""); }

} // namespace

// Names the functions that the feature pages call without further checks. Others, such as
// feature_choice_get, feature_set_quick and the diagnostics pair, are optional and tested where
// they are used.
bool mod_provider_by_feature(const DeduzoLauncherCModProvider* p)
{
    return p && p->feature_count && p->feature_get && p->feature_option_get && p->feature_enable &&
           p->feature_set_option;
}

void mod_refresh_bios(LauncherModel* m)
{
    if (m && m->bios_required && m->bios_verify_with) launcher_model_refresh_bios_status(m);
}

bool mod_text_contains(const std::string& text, const char* query)
{
    if (!query || !*query) return true;
    std::string hay = text, q = query;
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& ch : hay) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    for (char& ch : q) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return hay.find(q) != std::string::npos;
}

// The first field that differs decides. Features without a group come first, and "Zoom" sorts
// before "audio" because capitals have lower byte values. Equal groups must end up adjacent, since
// mod_feature_group_runs depends on it.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b)
{
    const DeduzoLauncherCModFeature& x = a.feature;
    const DeduzoLauncherCModFeature& y = b.feature;
    if (int c = strcmp(x.group, y.group)) return c < 0;
    if (int c = strcmp(x.name, y.name)) return c < 0;
    if (int c = strcmp(x.package_id, y.package_id)) return c < 0;
    return strcmp(x.id, y.id) < 0;
}

void mod_note_error(LauncherModel* m)
{
    if (!m) return;
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    const char* e = p && p->error ? p->error(p->context) : nullptr;
    set_status(m, e && *e ? e : "The mod operation failed.");
}

// Commits first and checks the BIOS afterwards, so the verdict is asked with the selection already
// committed. A refused commit returns before the BIOS is looked at. A missing model or commit
// function does not block the launch.
bool mod_commit_launch(LauncherModel* m)
{
    if (!m) return true;
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    if (p && p->commit && !p->commit(p->context, launcher_model_effective_rom_path(m))) {
        mod_note_error(m);
        return false;
    }
    if (!m->bios_required || !m->bios_verify_with) return true;
    launcher_model_refresh_bios_status(m);
    if (!m->bios_usable) set_status(m, m->bios_message);
    return m->bios_usable != 0;
}

void mod_install_picked(LauncherModel* m, const char* path)
{
    if (!m || !path) return;
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    if (p && p->install && p->install(p->context, path))
        set_status(m, "Package installed. Changes apply when you press PLAY.");
    else
        mod_note_error(m);
}

int64_t mod_integer_parse(const char* text, int64_t min)
{
    if (!text || !*text) return 0;
    // strtoll reports overflow only through errno and does not clear it on success, so an old
    // ERANGE would otherwise be taken for a new one.
    errno = 0;
    char* end = nullptr;
    const long long v = strtoll(text, &end, 10);
    // The whole text has to be a number: "12" gives 12, while "12px", "abc" and a value beyond 64
    // bits give min.
    if (errno == ERANGE || end == text || *end) return min;
    return v;
}

// The lower bound is applied last, so it wins if the two contradict each other: 5 with min 10 and
// max 3 gives 10.
int64_t mod_integer_clamp(int64_t v, int64_t min, int64_t max)
{
    if (v > max) v = max;
    if (v < min) v = min;
    return v;
}

// With min 3 and step 5, the value 14 is 11 above min, the remainder is 1 and the result is 13.
// The result lies between min and the value, so it fits 64 bits again.
int64_t mod_integer_snap(int64_t v, int64_t min, int64_t step)
{
    if (step < 1) step = 1;
    // the distance from min may not fit 64 bits
    const __int128 off = static_cast<__int128>(v) - min;
    return static_cast<int64_t>(v - off % step);
}

// Repeatedly takes the earliest label found from pos onwards and emits the plain text before it.
// "Red and Blue" with links Blue (0) and Red (1) gives {0,3,1}, {3,5,-1} and {8,4,0}. If two
// labels start at the same place, the one earlier in the array wins.
std::vector<ModAuthorPiece> mod_author_pieces(const char* author, const DeduzoLauncherCModAuthorLink* links, int n)
{
    std::vector<ModAuthorPiece> out;
    if (!author || !*author) return out;
    const std::string text = author;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t best = std::string::npos;
        int which = -1;
        for (int i = 0; links && i < n; ++i) {
            // An empty label would match at pos with length 0, and the loop would never advance.
            if (!links[i].label[0] || !links[i].url[0]) continue;
            const size_t at = text.find(links[i].label, pos);
            if (at != std::string::npos && at < best) {
                best = at;
                which = i;
            }
        }
        if (which < 0) {
            out.push_back({pos, text.size() - pos, -1});
            break;
        }
        if (best > pos) out.push_back({pos, best - pos, -1});
        const size_t len = strlen(links[which].label);
        out.push_back({best, len, which});
        pos = best + len;
    }
    return out;
}

// Compares the scheme without regard to case and rejects a line break anywhere in the URL.
bool mod_link_url_allowed(const char* url)
{
    return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0) &&
           !strpbrk(url, "\r\n");
}

void mod_url_link(const char* caption, const char* url, const LauncherTheme& th)
{
    const bool ok = mod_link_url_allowed(url);
    // The link is drawn in either case; ok is tested after the call, so a refused URL keeps its
    // caption and its tooltip but does not open.
    if (launcher_imgui::TextLink(caption, iv(ok ? th.link : th.text_dim)) && ok) psx_sdl_open_url(url);
    if (ImGui::IsItemHovered()) {
        if (ok)
            ImGui::SetTooltip("%s", url);
        else
            ImGui::SetTooltip("%s\nOnly http: and https: links open.", url ? url : "");
    }
}

void draw_linkified_mod_author(const char* author, const DeduzoLauncherCModAuthorLink* links, int n,
                               const LauncherTheme& th)
{
    if (!author || !*author) return;
    ImGui::TextColored(iv(th.text_dim), "by: ");
    ImGui::SameLine();
    bool first = true;
    for (const ModAuthorPiece& piece : mod_author_pieces(author, links, n)) {
        // Zero spacing makes the pieces read as the one unbroken text they were cut from.
        if (!first) ImGui::SameLine(0, 0);
        first = false;
        const std::string part(author + piece.begin, piece.length);
        if (piece.link < 0) {
            ImGui::TextColored(iv(th.text_dim), "%s", part.c_str());
        } else {
            ImGui::PushID(piece.link);
            mod_url_link(part.c_str(), links[piece.link].url, th);
            ImGui::PopID();
        }
    }
}

// Keeps the number being edited between frames and reports it only when the edit is finished. The
// state is found by ImGui id, so the caller must push an id for each option first.
bool draw_mod_integer_option(const DeduzoLauncherCModOption& o, char out[128])
{
    struct Edit {
        int64_t value = 0;
        std::string source;
        bool seen = false;
    };
    static std::unordered_map<ImGuiID, Edit> edits;
    ImGui::TextUnformatted(o.label);
    ImGui::SameLine(260);
    ImGui::SetNextItemWidth(230);
    const ImGuiID id = ImGui::GetID("##integer");
    Edit& e = edits[id];
    // Reloads only when the provider's text differs from the one last seen, so typing is not
    // overwritten. Because source becomes the submitted text below, a value the provider did not
    // take over is replaced by its own on the next draw.
    if (!e.seen || e.source != o.value) {
        e.value = mod_integer_clamp(mod_integer_parse(o.value, o.min), o.min, o.max);
        e.source = o.value;
        e.seen = true;
    }
    int64_t step = o.step < 1 ? 1 : o.step;
    const bool changed = ImGui::InputScalar("##integer", ImGuiDataType_S64, &e.value, &step, &step);
    const bool active = ImGui::IsItemActive();
    // Typing counts once the field is left; a change while the control is not active counts at
    // once.
    if (!(ImGui::IsItemDeactivatedAfterEdit() || (changed && !active))) return false;
    // Clamping comes first, as snapping then only moves down towards min and stays in range. With
    // 0 to 10 in steps of 4, an entry of 50 becomes 10 and then 8.
    e.value = mod_integer_snap(mod_integer_clamp(e.value, o.min, o.max), o.min, step);
    snprintf(out, 128, "%lld", static_cast<long long>(e.value));
    e.source = out;
    return true;
}

// All text options share one edit buffer, and owner names the field being typed in. Any other
// field refills the buffer from its option before drawing; the owner skips this and so keeps its
// unsaved text.
bool draw_mod_text_option(const DeduzoLauncherCModOption& o, char out[128])
{
    static ImGuiID owner = 0;
    static char edit[128];
    ImGui::TextUnformatted(o.label);
    ImGui::SameLine(260);
    ImGui::SetNextItemWidth(230);
    const ImGuiID id = ImGui::GetID("##text");
    if (owner != id) copy128(edit, o.value);
    ImGui::InputText("##text", edit, sizeof edit);
    if (ImGui::IsItemActivated()) owner = id;
    bool produced = false;
    if (ImGui::IsItemDeactivatedAfterEdit()) {
        copy128(out, edit);
        produced = true;
    }
    // Gives up the buffer only if this field still owns it, so another field that has taken over
    // is left alone.
    if (owner == id && ImGui::IsItemDeactivated()) owner = 0;
    return produced;
}

// Kind 0 is a switch stored as "true" or "false", 1 a choice and 3 text; any other kind is treated
// as an integer.
bool draw_mod_option_control(const DeduzoLauncherCModOption& o, char value[128],
                             const std::vector<DeduzoLauncherCModChoice>& choices)
{
    if (o.kind == 0) {
        bool on = strcmp(value, "true") == 0;
        if (!ImGui::Checkbox(o.label, &on)) return false;
        copy128(value, on ? "true" : "false");
        return true;
    }
    if (o.kind == 3) return draw_mod_text_option(o, value);
    if (o.kind != 1) return draw_mod_integer_option(o, value);
    ImGui::TextUnformatted(o.label);
    ImGui::SameLine(260);
    ImGui::SetNextItemWidth(230);
    // A value that matches no choice is shown as it is, so the box does not look empty.
    std::string preview = value;
    for (const auto& c : choices)
        if (strcmp(c.value, value) == 0) preview = c.label[0] ? c.label : c.value;
    bool changed = false;
    if (ImGui::BeginCombo("##choice", preview.c_str())) {
        for (size_t i = 0; i < choices.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const bool sel = strcmp(choices[i].value, value) == 0;
            if (ImGui::Selectable(choices[i].label, sel)) {
                copy128(value, choices[i].value);
                changed = true;
            }
            if (sel) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

// Must directly follow the control, because the hover test refers to the item drawn last.
void mod_option_tooltip(const DeduzoLauncherCModOption& o)
{
    if (!ImGui::IsItemHovered() || !o.description[0]) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(420);
    ImGui::TextUnformatted(o.description);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// Lets the control edit a copy of the value and sends it to the provider only on a change. The
// BIOS verdict is refreshed after a refusal too.
void draw_mod_feature_option(LauncherModel* m, const DeduzoLauncherCModFeature& f, const DeduzoLauncherCModOption& o)
{
    const DeduzoLauncherCModProvider* p = m ? m->mod_provider : nullptr;
    ImGui::PushID(o.id);
    char value[128];
    copy128(value, o.value);
    std::vector<DeduzoLauncherCModChoice> choices;
    for (int i = 0; o.kind == 1 && p && p->feature_choice_get && i < o.choice_count; ++i) {
        DeduzoLauncherCModChoice c{};
        // A choice that cannot be read is left out and the others stay available.
        if (p->feature_choice_get(p->context, f.package_id, f.id, o.id, i, &c)) choices.push_back(c);
    }
    const bool disabled = o.disabled != 0;
    if (disabled) ImGui::BeginDisabled();
    const bool changed = draw_mod_option_control(o, value, choices);
    if (disabled) ImGui::EndDisabled();
    mod_option_tooltip(o);
    if (changed && !disabled && p && p->feature_set_option) {
        if (!p->feature_set_option(p->context, f.package_id, f.id, o.id, value)) mod_note_error(m);
        mod_refresh_bios(m);
    }
    ImGui::PopID();
}
