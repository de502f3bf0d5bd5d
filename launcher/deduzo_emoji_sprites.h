// The emoji sprites of user text: each distinct sequence rendered once and
// shown as a glyph of its own private-use code point, U+E000 + its index
// (the BMP's private-use area: the interface's characters are 16-bit), and
// display text turned back into the real text. At most 1024 sprites, and
// none added once their pixels pass 8 MiB - 1 bytes. UI thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

constexpr uint32_t kEmojiSpriteFirst = 0xE000;
constexpr int kEmojiSpriteMax = 1024;
constexpr size_t kEmojiSpriteBytesMax = 0x7FFFFF;

struct EmojiSprite {
    std::string text;
    uint32_t code_point;
    int32_t width, height;
    std::vector<uint8_t> rgba;
    bool rendered;
    int atlas_rect; // -1 until the font atlas holds it
};

// The sprites, in index order.
const std::vector<EmojiSprite>& emoji_sprites(void);
EmojiSprite* emoji_sprite_at(int index);
// The sprite of a sequence rendered at `pixel_height`, made on first use;
// -1 when the limits are reached or it cannot be rendered (a sequence that
// failed keeps its entry and is not rendered again at that size).
int emoji_sprite_for(const char* text, size_t length, int pixel_height);
// The fonts' new pixel height: every sprite is rendered again at it, in
// place and under the same byte budget, so code points keep their sequence.
void emoji_sprites_set_pixels(int pixel_height);
// Every sprite goes (a new pixel size); the next use renders again.
void emoji_sprites_clear(void);
// Set when a sprite was added since the last take.
bool emoji_sprites_take_dirty(void);
// Display text back to real text in a buffer of `size` bytes (1024 for
// the interface): sprite code points become their sequences; a piece that
// would not fit ends the copy; always terminated.
void emoji_restore(const char* display_text, char* buffer, size_t size);
