// The emoji sprites as glyphs of the launcher's font: before the atlas is
// built each rendered sprite gets a glyph rectangle of its own code point
// on the first font, and after the build its pixels are copied in.
#pragma once

#include "imgui.h"

void launcher_fonts_add_emoji_glyphs(ImFontAtlas* atlas, float font_size);
void launcher_fonts_copy_emoji_pixels(ImFontAtlas* atlas);
