// What the launcher's pages use of newer Dear ImGui releases, built on the
// 1.86 the system provides: children whose height follows their contents
// (from the height they had last frame), a separator with a caption, a
// link-styled text button, the navigation cursor colour under its old
// name, and fonts rasterised at the display's density.
#pragma once
#include "imgui.h"

namespace launcher_imgui {

// ImGuiCol_NavCursor of newer releases
constexpr ImGuiCol kColNavCursor = ImGuiCol_NavHighlight;

// A child window width w (0: full) whose height is what its contents took
// the frame before (a line at first); ended with EndAutoChild.
bool BeginAutoChild(const char* id, float w, bool border = false, ImGuiWindowFlags flags = 0);
void EndAutoChild();

// A horizontal rule with a caption at its left.
void SeparatorText(const char* label);
// Text in the link colour that acts as a button; true when clicked.
bool TextLink(const char* label, const ImVec4& link);

// Fonts drawn at `density` pixels per logical unit: the size to rasterise
// at, and the global scale that brings them back to logical units.
inline float RasterSize(float size, float density) { return size * (density > 0 ? density : 1.0f); }
inline float FontScale(float density) { return density > 0 ? 1.0f / density : 1.0f; }

} // namespace launcher_imgui
