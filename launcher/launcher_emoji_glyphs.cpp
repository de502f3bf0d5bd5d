// Emoji sprites as font glyphs.
#include "launcher/launcher_emoji_glyphs.h"

#include <string.h>

#include <algorithm>

#include "launcher/deduzo_emoji_sprites.h"

// Reserves atlas rectangles for the emoji sprites and later fills them; each sprite's atlas_rect
// carries its rectangle's index from the first step to the second, with -1 for a sprite that got
// none.
void launcher_fonts_add_emoji_glyphs(ImFontAtlas* atlas, float size)
{
    ImFont* font = atlas->Fonts.empty() ? nullptr : atlas->Fonts[0];
    for (size_t i = 0; i < emoji_sprites().size(); ++i) {
        EmojiSprite* sp = emoji_sprite_at(int(i));
        sp->atlas_rect = -1;
        if (!font || !sp->rendered || sp->width <= 0 || sp->height <= 0) continue;
        // The advance is one pixel wider than the sprite, and the offset centres it on the line:
        // size 20 and height 16 give 2.
        sp->atlas_rect = atlas->AddCustomRectFontGlyph(font, ImWchar(sp->code_point), sp->width, sp->height,
                                                       float(sp->width + 1), ImVec2(0, (size - float(sp->height)) / 2));
    }
}

void launcher_fonts_copy_emoji_pixels(ImFontAtlas* atlas)
{
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&px, &w, &h);
    for (size_t i = 0; px && i < emoji_sprites().size(); ++i) {
        const EmojiSprite& sp = emoji_sprites()[i];
        if (sp.atlas_rect < 0) continue;
        const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(sp.atlas_rect);
        // Taking the smaller of sprite and rectangle keeps the copy inside both pixel buffers.
        const int rows = std::min<int>(sp.height, r->Height), cols = std::min<int>(sp.width, r->Width);
        for (int y = 0; y < rows; ++y)
            memcpy(px + (size_t(r->Y + y) * size_t(w) + r->X) * 4, sp.rgba.data() + size_t(y) * size_t(sp.width) * 4,
                   size_t(cols) * 4);
    }
}
