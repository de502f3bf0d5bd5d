// The sprite table and its lookup by sequence text.
#include "launcher/deduzo_emoji_sprites.h"

#include <string.h>

#include <unordered_map>

#include "launcher/deduzo_emoji.h"

namespace {

struct State {
    std::vector<EmojiSprite> sprites;
    std::unordered_map<std::string, int> lookup;
    size_t bytes = 0;
    int px = 0;
    bool dirty = false;
};
State& st()
{
    static State s;
    return s;
}

size_t lead_length(uint8_t b)
{
    if (b < 0x80) return 1;
    if (b >= 0xC0 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF7) return 4;
    return 1;
}

} // namespace

const std::vector<EmojiSprite>& emoji_sprites(void) { return st().sprites; }

EmojiSprite* emoji_sprite_at(int index)
{
    State& s = st();
    return index >= 0 && index < (int)s.sprites.size() ? &s.sprites[(size_t)index] : nullptr;
}

void emoji_sprites_clear(void)
{
    State& s = st();
    s.sprites.clear();
    s.lookup.clear();
    s.bytes = 0;
    s.px = 0;
    s.dirty = true;
}

bool emoji_sprites_take_dirty(void)
{
    const bool d = st().dirty;
    st().dirty = false;
    return d;
}

namespace {

// Renders one sprite at `px` under the byte budget; false leaves it as text.
bool render(State& s, EmojiSprite& sp, int px)
{
    sp.rgba.clear();
    sp.width = sp.height = 0;
    sp.rendered = false;
    sp.atlas_rect = -1;
    if (s.bytes > kEmojiSpriteBytesMax) return false;
    DeduzoEmojiImage img{};
    if (!deduzo_emoji_render(sp.text.data(), sp.text.size(), px, &img)) return false;
    sp.width = img.width;
    sp.height = img.height;
    sp.rgba.assign(img.rgba, img.rgba + (size_t)img.width * img.height * 4);
    sp.rendered = true;
    deduzo_emoji_free(&img);
    s.bytes += sp.rgba.size();
    return true;
}

// A new size renders every sprite again in place: code points already in
// display text (an edit field, say) keep meaning the same sequence.
void rerender(State& s, int px)
{
    s.px = px;
    s.bytes = 0;
    for (EmojiSprite& sp : s.sprites) render(s, sp, px);
}

} // namespace

void emoji_sprites_set_pixels(int px)
{
    State& s = st();
    if (px <= 0 || px == s.px) return;
    if (s.px == 0) {
        s.px = px;
        return;
    }
    rerender(s, px);
}

int emoji_sprite_for(const char* text, size_t length, int px)
{
    if (!text || length == 0 || px <= 0) return -1;
    State& s = st();
    if (s.px != px) {
        const bool had = !s.sprites.empty();
        emoji_sprites_set_pixels(px);
        if (had) s.dirty = true; // the atlas holds the old size
    }
    const std::string key(text, length);
    const auto it = s.lookup.find(key);
    if (it != s.lookup.end()) return s.sprites[(size_t)it->second].rendered ? it->second : -1;
    if ((int)s.sprites.size() >= kEmojiSpriteMax || s.bytes > kEmojiSpriteBytesMax) return -1;
    EmojiSprite sp;
    sp.text = key;
    sp.code_point = kEmojiSpriteFirst + (uint32_t)s.sprites.size();
    // a sequence that cannot be drawn is remembered too, so it is tried once
    const bool ok = render(s, sp, px);
    const int index = (int)s.sprites.size();
    s.sprites.push_back(std::move(sp));
    s.lookup.emplace(key, index);
    if (!ok) return -1;
    s.dirty = true;
    return index;
}

void emoji_restore(const char* display, char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    if (!display) return;
    const State& s = st();
    size_t out = 0;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(display); *p;) {
        size_t n = lead_length(*p);
        for (size_t i = 1; i < n; ++i)
            if (!p[i]) n = 1; // a cut sequence goes byte by byte
        const char* piece = reinterpret_cast<const char*>(p);
        size_t piece_len = n;
        if (n == 3) {
            const uint32_t cp = ((uint32_t)(p[0] & 0x0F) << 12) | ((uint32_t)(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (cp >= kEmojiSpriteFirst && cp < kEmojiSpriteFirst + s.sprites.size()) {
                const std::string& t = s.sprites[cp - kEmojiSpriteFirst].text;
                piece = t.data();
                piece_len = t.size();
            }
        }
        if (out + piece_len > size - 1) break;
        memcpy(buffer + out, piece, piece_len);
        out += piece_len;
        p += n;
    }
    buffer[out] = 0;
}
