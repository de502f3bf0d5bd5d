// The launcher's widgets (see launcher_widgets.h).
#include "launcher/launcher_widgets.h"

#include "imgui_internal.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// Draws the launcher's small widgets, many of them as shapes on Dear ImGui draw lists. Such shapes
// take no layout space, so the functions that draw inside a window pair them with a Dummy or an
// InvisibleButton that claims the area. Sizes and text cuts are worked out in functions that draw
// nothing (image_fit_size, hero_boxart_size, elide_left_with), and the drawing functions build on
// them. Some widgets are handed the theme; the others fetch it from launcher_ui_theme.
const char kEllipsis[] = "\xE2\x80\xA6";

ImU32 col(const LauncherColor& c, float alpha_scale = 1.0f) { return launcher_ui_col(c, alpha_scale); }

float imgui_width(const char* text, void*) { return ImGui::CalcTextSize(text).x; }

const char* tooltip_for(const char* label)
{
    static const struct {
        const char* label;
        const char* tip;
    } kTips[] = {
        {"Volume", "Adjust output volume without changing game speed."},
        {"Sample rate", "Choose the host audio output sample rate; game speed is unchanged."},
        {"High-quality SPU", "Enhanced audio processing where supported; audible differences can be subtle."},
        {"VSync", "Synchronize presentation with the display to reduce tearing. This does not increase game "
                  "simulation speed."},
        {"Renderer", "Choose the graphics backend. OpenGL is needed for external texture replacements."},
        {"Internal resolution",
         "Choose the resolution used to draw the game; higher settings require more GPU work."},
        {"Dynamic resolution", "Allow internal resolution to decrease when the GPU cannot keep up."},
        {"Lowest resolution", "Lowest resolution permitted by dynamic resolution."},
        {"Antialiasing", "Smooth polygon edges; higher quality can require more GPU work."},
        {"FMV filtering", "Choose how original video frames are scaled. This does not add video detail."},
        {"Language", "Select the launcher interface language. The game's own language may be selected separately."},
    };
    // The match is exact and case-sensitive, so a changed label loses its tip until this table is
    // changed with it.
    for (const auto& t : kTips)
        if (strcmp(t.label, label) == 0) return t.tip;
    return nullptr;
}

} // namespace

ImVec2 image_fit_size(const LauncherPicture& pic, float bw, float bh)
{
    if (!pic.id || pic.w <= 0 || pic.h <= 0) return ImVec2(0, 0);
    // The smaller ratio fits both sides: 200x100 in a 44x33 box scales by 0.22 to 44x22. Small
    // pictures are enlarged the same way.
    const float s = std::min(bw / float(pic.w), bh / float(pic.h));
    return ImVec2(float(pic.w) * s, float(pic.h) * s);
}

ImVec2 hero_boxart_size(const LauncherPicture& pic, float H, float W)
{
    // Without a usable picture this is the placeholder's size, 0.72 as wide as it is high: H 300
    // gives 216x300 if W allows it.
    if (!pic.id || pic.w <= 0 || pic.h <= 0) return ImVec2(std::min(W, 0.72f * H), H);
    float w = H * float(pic.w) / float(pic.h), h = H;
    // The height is filled first and given up only when the width would not fit: 400x200 with H
    // and W both 300 would be 600 wide, so it becomes 300x150.
    if (w > W) {
        w = W;
        h = W * float(pic.h) / float(pic.w);
    }
    return ImVec2(w, h);
}

// Drops characters from the front until the ellipsis and the rest fit, which keeps the end of the
// text visible. The width comes from the callback, so the cut does not depend on ImGui. The result
// is snprintf's count, which can exceed what out_size let through.
int elide_left_with(const char* text, float width, char* out, size_t out_size,
                    float (*measure)(const char* text, void* ctx), void* ctx)
{
    if (!text) text = "";
    if (measure(text, ctx) <= width) return snprintf(out, out_size, "%s", text);
    const size_t n = strlen(text);
    char cand[320];
    for (size_t i = 1; i < n; ++i) {
        // a cut inside a character would show a broken one
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        snprintf(cand, sizeof cand, "%s%s", kEllipsis, text + i);
        if (measure(cand, ctx) <= width) return snprintf(out, out_size, "%s", cand);
    }
    // Reached when not even the last character fits beside the ellipsis; the ellipsis is then
    // written without a width test.
    return snprintf(out, out_size, "%s", kEllipsis);
}

int elide_left(const char* text, float width, char* out, size_t out_size)
{
    return elide_left_with(text, width, out, out_size, imgui_width, nullptr);
}

void row_label(const char* text, const LauncherTheme& th)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(iv(th.text_dim), "%s", text);
    ImGui::SameLine(0, th.spacing_x);
}

void row_label_right(const char* text, const LauncherTheme& th, float control_width)
{
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(iv(th.text_dim), "%s", text);
    // Hover is asked about the last item, so this must directly follow the label.
    if (ImGui::IsItemHovered())
        if (const char* tip = tooltip_for(text)) ImGui::SetTooltip("%s", tip);
    ImGui::SameLine(0, 0);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Pushes the control to the right edge: 300 free and a control of 120 move the cursor by 180.
    // In a narrow row the move is still spacing_x, so the control does not cover the label.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(th.spacing_x, avail - control_width));
}

void state_mark(bool ok, const LauncherTheme& th)
{
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (ok) {
        // The points are fractions of the line height, so the mark grows with the font.
        const ImVec2 pts[] = {ImVec2(p.x + 0.16f * h, p.y + 0.5f * h), ImVec2(p.x + 0.40f * h, p.y + 0.76f * h),
                              ImVec2(p.x + 0.84f * h, p.y + 0.24f * h)};
        dl->AddPolyline(pts, 3, col(th.ok), 0, 2.0f);
    } else {
        dl->AddLine(ImVec2(p.x + 0.22f * h, p.y + 0.26f * h), ImVec2(p.x + 0.78f * h, p.y + 0.74f * h), col(th.danger),
                    2.0f);
        dl->AddLine(ImVec2(p.x + 0.22f * h, p.y + 0.74f * h), ImVec2(p.x + 0.78f * h, p.y + 0.26f * h), col(th.danger),
                    2.0f);
    }
    ImGui::Dummy(ImVec2(h, h));
}

// Needs an open table with at least three columns; the third stays empty without a mark.
void kv_row(const char* key, const char* value, const LauncherTheme& th, bool show_mark, bool mark_ok)
{
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextColored(iv(th.text_dim), "%s", key);
    ImGui::TableSetColumnIndex(1);
    ImGui::TextUnformatted(value ? value : "");
    ImGui::TableSetColumnIndex(2);
    if (show_mark) state_mark(mark_ok, th);
}

void eyebrow_tracked(const char* text)
{
    const LauncherTheme& th = launcher_ui_theme();
    const float h = ImGui::GetTextLineHeight();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(p.x, p.y + 0.12f * h), ImVec2(p.x + 3, p.y + 0.9f * h), col(th.link), 1.5f);
    float x = p.x + 10;
    // Characters are placed one by one to widen the spacing: one that is 8 wide moves the next by
    // 10.2.
    for (const char* c = text ? text : ""; *c; ++c) {
        const char one[2] = {*c, 0};
        dl->AddText(ImVec2(x, p.y), col(th.link), one);
        x += ImGui::CalcTextSize(one).x + 2.2f;
    }
    ImGui::Dummy(ImVec2(x - p.x, h));
    ImGui::Spacing();
}

bool neon_cta(const char* id, const char* caption, ImVec2 size, bool enabled, bool primary)
{
    const LauncherTheme& th = launcher_ui_theme();
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const ImVec2 p1(p0.x + size.x, p0.y + size.y);
    const float r = th.frame_rounding;
    if (!enabled) ImGui::BeginDisabled();
    // Handles input and claims the layout space; everything visible is then drawn over the same
    // rectangle.
    const bool pressed = ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    const bool focused = ImGui::IsItemFocused();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float g = hovered && enabled ? 0.16f : 0.10f;
    // Six layers shrink from 12 pixels outside the button to 2, while their alpha scale rises from
    // g / 6 to g, so the glow is strongest at the edge. Adding d to the radius keeps the corners
    // concentric.
    for (int n = 6; n >= 1; --n) {
        const float d = 2.0f * float(n);
        dl->AddRectFilled(ImVec2(p0.x - d, p0.y - d), ImVec2(p1.x + d, p1.y + d),
                          col(th.accent, float(7 - n) * g / 6.0f), r + d);
    }
    dl->AddRectFilled(p0, p1, col(th.accent_deep), r);
    dl->PushClipRect(p0, p1, true);
    dl->AddRectFilledMultiColor(p0, p1, col(th.accent), col(th.accent), col(th.accent_deep), col(th.accent_deep));
    dl->PopClipRect();
    dl->AddRect(p0, p1, col(th.accent, hovered ? 0.9f : 0.5f), r, 0, 1.0f);
    if (focused)
        dl->AddRect(ImVec2(p0.x - 2, p0.y - 2), ImVec2(p1.x + 2, p1.y + 2), col(th.focus), r + 2, 0,
                    th.focus_ring_width);
    // Stops before a ## suffix, so a hidden id part is neither measured nor drawn.
    const char* end = ImGui::FindRenderedTextEnd(caption);
    const float tw = ImGui::CalcTextSize(caption, end).x;
    // The 21 is the triangle's 11 plus a gap of 10. A caption 60 wide in a 210 button leaves 129,
    // so the triangle starts 64.5 in and the text 85.5 in.
    const float free = size.x - tw - (primary ? 21.0f : 0.0f);
    const float left = p0.x + free / 2, cy = p0.y + size.y / 2, lh = ImGui::GetTextLineHeight();
    const ImU32 on = col(th.on_accent);
    if (primary) {
        dl->AddTriangleFilled(ImVec2(left + 11, cy), ImVec2(left, cy + 6.05f), ImVec2(left, cy - 6.05f), on);
        dl->AddText(ImVec2(left + 21, cy - lh / 2), on, caption, end);
    } else {
        dl->AddText(ImVec2(left, cy - lh / 2), on, caption, end);
    }
    if (!enabled) ImGui::EndDisabled();
    return enabled && pressed;
}

// Leaves a child and a pushed colour open: the caller must call EndChild and then PopStyleColor,
// in that order.
void begin_container(const char* name, ImVec2 size, ImGuiWindowFlags child_flags)
{
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild(name, size, false, child_flags);
}

void image_fit(const LauncherPicture& pic, float bw, float bh)
{
    const ImVec2 s = image_fit_size(pic, bw, bh);
    if (s.x <= 0 || s.y <= 0) {
        // A missing picture still takes the whole box, while a drawn one takes only its fitted
        // size.
        ImGui::Dummy(ImVec2(bw, bh));
        return;
    }
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(pic.id)), s, ImVec2(0, 0), ImVec2(1, 1));
}

void hero_boxart_centered(const LauncherPicture& pic, float H, float W)
{
    const LauncherTheme& th = launcher_ui_theme();
    const ImVec2 s = hero_boxart_size(pic, H, W);
    // Centres within W from the current cursor: a picture 200 wide in 300 is moved by 50.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (W - s.x) / 2);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 q(p.x + s.x, p.y + s.y);
    if (pic.id && pic.w > 0 && pic.h > 0) {
        dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(pic.id)), p, q, ImVec2(0, 0),
                            ImVec2(1, 1), IM_COL32_WHITE, 4);
        dl->AddRect(p, q, col(th.border), 4, 0, 1);
        ImGui::Dummy(s);
        return;
    }
    // From here on the placeholder is drawn. Its measures derive from the card width, so the parts
    // keep their proportions at other sizes.
    const float cw = s.x;
    dl->AddRectFilled(p, q, col(th.card), 6);
    dl->AddRect(p, q, col(th.border), 6, 0, 1);
    const float fw = 0.52f * cw, fh = 0.5408f * cw;
    const ImVec2 f0(p.x + (cw - fw) / 2, p.y + (H - fh) / 2), f1(f0.x + fw, f0.y + fh);
    dl->AddRectFilled(f0, f1, col(th.accent_deep), 0.052f * cw);
    // The bars start at 20, 44 and 68 percent of the inner shape's width and straddle its top
    // edge.
    for (int i = 0; i < 3; ++i) {
        const float x = f0.x + (0.2f + 0.24f * float(i)) * fw;
        dl->AddRectFilled(ImVec2(x, f0.y - 0.05f * fh), ImVec2(x + 0.0624f * cw, f0.y + 0.05408f * cw),
                          col(th.accent), 0.0156f * cw);
    }
    dl->AddRectFilled(ImVec2(f0.x + 0.0832f * cw, f0.y + 0.16224f * cw),
                      ImVec2(f1.x - 0.0832f * cw, f1.y - 0.08653f * cw), col(th.panel), 0.0208f * cw);
    ImGui::Dummy(s);
}

void draw_crt_background(ImVec2 p, ImVec2 s)
{
    const LauncherTheme& th = launcher_ui_theme();
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const float mid = p.y + 0.42f * s.y;
    const ImU32 top = col(th.window_bg), band = col(th.bg_band);
    // Corner colours go clockwise from the top left, so this blends window_bg into bg_band at 42
    // percent of the height, and the next call blends back.
    bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, mid), top, top, band, band);
    bg->AddRectFilledMultiColor(ImVec2(p.x, mid), ImVec2(p.x + s.x, p.y + s.y), band, band, top, top);
    // The far end is the accent at zero alpha, so the glow fades out without shifting its hue.
    const ImU32 glow = col(th.accent, 0.1f), none = col(th.accent, 0.0f);
    bg->AddRectFilledMultiColor(p, ImVec2(p.x + s.x, p.y + 90), glow, glow, none, none);
    if (th.scanlines) {
        // The foreground list lies over all windows, so the lines cover the interface too: one
        // every 3 pixels, 300 for a height of 900.
        ImDrawList* fg = ImGui::GetForegroundDrawList();
        for (float y = p.y; y < p.y + s.y; y += 3)
            fg->AddLine(ImVec2(p.x, y), ImVec2(p.x + s.x, y), col(th.scanline_color), 1.0f);
    }
}
