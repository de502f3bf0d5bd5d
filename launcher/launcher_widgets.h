// The launcher's drawing helpers that give its pages their look: settings
// row labels, check and cross marks, key/value rows, letter-spaced
// headings, the glowing call-to-action button, transparent containers,
// text cut from the left, pictures fitted into a box, the centred box art
// with its placeholder card, and the window's background. All draw at the
// current Dear ImGui cursor; the size rules are plain functions so they are
// checked without a frame.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "imgui.h"
#include "launcher/launcher_ui_theme.h"

// A picture as the widgets take it: GL texture name (0: none) and size.
struct LauncherPicture {
    uint32_t id;
    int w, h;
};

// The drawn size of a w x h picture scaled uniformly into bw x bh; 0 x 0
// for a picture without id or size.
ImVec2 image_fit_size(const LauncherPicture& pic, float bw, float bh);
// The box art's drawn size at height H within width W (placeholder card:
// min(W, 0.72 H) x H).
ImVec2 hero_boxart_size(const LauncherPicture& pic, float H, float W);
// Fits text into width by cutting whole UTF-8 characters from its front
// behind "…"; measure gives a text's width. The formatted length.
int elide_left_with(const char* text, float width, char* out, size_t out_size,
                    float (*measure)(const char* text, void* ctx), void* ctx);

void row_label(const char* text, const LauncherTheme& th);
void row_label_right(const char* text, const LauncherTheme& th, float control_width);
void state_mark(bool ok, const LauncherTheme& th);
void kv_row(const char* key, const char* value, const LauncherTheme& th, bool show_mark, bool mark_ok);
void eyebrow_tracked(const char* text);
bool neon_cta(const char* id, const char* caption, ImVec2 size, bool enabled, bool primary);
void begin_container(const char* name, ImVec2 size, ImGuiWindowFlags child_flags = 0);
int elide_left(const char* text, float width, char* out, size_t out_size);
void image_fit(const LauncherPicture& pic, float bw, float bh);
void hero_boxart_centered(const LauncherPicture& pic, float height, float width);
void draw_crt_background(ImVec2 pos, ImVec2 size);
