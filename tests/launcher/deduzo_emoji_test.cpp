// The emoji scanner's elements and sequences, the flag sheet, and a sprite
// from the colour emoji font.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/deduzo_emoji.h"

namespace {

std::string u8(std::initializer_list<char32_t> cps)
{
    std::string s;
    for (char32_t c : cps) {
        if (c < 0x80) s += (char)c;
        else if (c < 0x800) s += {(char)(0xC0 | (c >> 6)), (char)(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            s += {(char)(0xE0 | (c >> 12)), (char)(0x80 | ((c >> 6) & 0x3F)), (char)(0x80 | (c & 0x3F))};
        else
            s += {(char)(0xF0 | (c >> 18)), (char)(0x80 | ((c >> 12) & 0x3F)), (char)(0x80 | ((c >> 6) & 0x3F)),
                  (char)(0x80 | (c & 0x3F))};
    }
    return s;
}

size_t element(const std::string& s) { return deduzo_emoji_element(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

const char32_t VS16 = 0xFE0F, ZWJ = 0x200D, KEYCAP = 0x20E3;

TEST(EmojiScan, ElementTable)
{
    struct Case {
        const char* name;
        std::string text;
        size_t want;
    } cases[] = {
        {"grinning", u8({0x1F600}), 4},
        {"grinning VS16", u8({0x1F600, VS16}), 7},
        {"heart alone", u8({0x2764}), 0},
        {"heart VS16", u8({0x2764, VS16}), 6},
        {"keycap #", u8({'#', KEYCAP}), 4},
        {"keycap # VS16", u8({'#', VS16, KEYCAP}), 7},
        {"# VS16 alone", u8({'#', VS16}), 0},
        {"A keycap", u8({'A', KEYCAP}), 0},
        {"thumbs up tone", u8({0x1F44D, 0x1F3FD}), 8},
        {"two tones", u8({0x1F3FB, 0x1F3FC}), 4},
        {"tag flag", u8({0x1F3F4, 0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067, 0xE007F}), 28},
        {"tag run unended", u8({0x1F3F4, 0xE0067, 0xE0062, 'x'}), 4},
        {"cancel tag alone", u8({0x1F3F4, 0xE007F}), 4},
        {"two RIs", u8({0x1F1E9, 0x1F1EA}), 8},
        {"RI then A", u8({0x1F1EB, 'A'}), 4},
        {"plain", "a", 0},
        {"truncated", std::string("\xF0\x9F\x98"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(element(c.text), c.want) << c.name;
}

TEST(EmojiScan, SequencesJoinByZwjAndSkipOtherText)
{
    struct Case {
        const char* name;
        std::string text;
        size_t off, len;
    } cases[] = {
        {"family", u8({0x1F468, ZWJ, 0x1F469, ZWJ, 0x1F467}), 0, 18},
        {"heart without VS16", u8({0x1F469, ZWJ, 0x2764, ZWJ, 0x1F468}), 0, 4},
        {"heart with VS16", u8({0x1F469, ZWJ, 0x2764, VS16, ZWJ, 0x1F468}), 0, 20},
        {"after text", "ab " + u8({0x1F600}), 3, 4},
        {"after bad byte", "\xFF" + u8({0x1F600}), 1, 4},
        {"trailing ZWJ", u8({0x1F600, ZWJ}), 0, 4},
    };
    for (const Case& c : cases) {
        size_t off = 99, len = 99;
        ASSERT_EQ(deduzo_emoji_scan(c.text.data(), c.text.size(), 0, &off, &len), 1) << c.name;
        EXPECT_EQ(off, c.off) << c.name;
        EXPECT_EQ(len, c.len) << c.name;
    }
    size_t off = 0, len = 0;
    EXPECT_EQ(deduzo_emoji_scan("plain text", 10, 0, &off, &len), 0);
    const std::string two = u8({0x1F600}) + "x" + u8({0x1F601});
    ASSERT_EQ(deduzo_emoji_scan(two.data(), two.size(), 1, &off, &len), 1);
    EXPECT_EQ(off, 5u);
    EXPECT_EQ(deduzo_emoji_scan(nullptr, 3, 0, &off, &len), 0);
}

// A 520 x 390 sheet (20 x 15 cells) with only DE drawn: black, red, gold
// bands with a transparent right half.
std::vector<uint8_t> sheet()
{
    std::vector<uint8_t> px(520 * 390 * 4, 0);
    const int row = 'D' - 'A', col = 'E' - 'A';
    const uint8_t bands[3][3] = {{0, 0, 0}, {221, 0, 0}, {255, 206, 0}};
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t* p = &px[((size_t)(row * 15 + y) * 520 + (size_t)(col * 20 + x)) * 4];
            p[0] = bands[y / 5][0];
            p[1] = bands[y / 5][1];
            p[2] = bands[y / 5][2];
            p[3] = 255;
        }
    return px;
}

TEST(EmojiFlags, SheetCellsAndScaledRender)
{
    std::vector<uint8_t> bad(500 * 390 * 4, 255);
    EXPECT_EQ(deduzo_emoji_flags_load_rgba(bad.data(), 500, 390), 0);
    const std::vector<uint8_t> px = sheet();
    ASSERT_EQ(deduzo_emoji_flags_load_rgba(px.data(), 520, 390), 1);
    int32_t cw = 0, ch = 0;
    deduzo_emoji_flags_cell(&cw, &ch);
    EXPECT_EQ(cw, 20);
    EXPECT_EQ(ch, 15);
    EXPECT_EQ(deduzo_emoji_flags_has('d', 'E'), 1);
    EXPECT_EQ(deduzo_emoji_flags_has('F', 'R'), 0);
    EXPECT_EQ(deduzo_emoji_flags_has('1', 'E'), 0);

    char a = 0, b = 0;
    const std::string de = u8({0x1F1E9, 0x1F1EA});
    ASSERT_EQ(deduzo_emoji_flags_code(de.data(), de.size(), &a, &b), 1);
    EXPECT_EQ(a, 'D');
    EXPECT_EQ(b, 'E');

    DeduzoEmojiImage lo{}, up{};
    ASSERT_EQ(deduzo_emoji_flags_render('d', 'e', 30, &lo), 1);
    ASSERT_EQ(deduzo_emoji_flags_render('D', 'E', 30, &up), 1);
    EXPECT_EQ(lo.width, 40);
    EXPECT_EQ(lo.height, 30);
    EXPECT_EQ(0, memcmp(lo.rgba, up.rgba, 40 * 30 * 4));
    // top-left black and opaque, the middle band red, the right half clear
    const uint8_t* tl = lo.rgba;
    EXPECT_EQ(tl[3], 255);
    EXPECT_EQ(tl[0], 0);
    const uint8_t* mid = lo.rgba + (15 * 40 + 5) * 4;
    EXPECT_EQ(mid[0], 221);
    EXPECT_EQ(mid[3], 255);
    EXPECT_EQ(lo.rgba[(15 * 40 + 30) * 4 + 3], 0);
    deduzo_emoji_free(&lo);
    deduzo_emoji_free(&up);
    EXPECT_EQ(lo.rgba, nullptr);

    // the flag sheet draws a flag through the general call too
    DeduzoEmojiImage img{};
    ASSERT_EQ(deduzo_emoji_render(de.data(), de.size(), 15, &img), 1);
    EXPECT_EQ(img.width, 20);
    deduzo_emoji_free(&img);
}

TEST(EmojiRender, FontSpriteIsNotBlank)
{
    ASSERT_EQ(deduzo_emoji_backend_available(), 1) << "no colour emoji font (fonts-noto-color-emoji)";
    EXPECT_STREQ(deduzo_emoji_backend_name(), "freetype");
    const std::string grin = u8({0x1F600});
    DeduzoEmojiImage img{};
    ASSERT_EQ(deduzo_emoji_render(grin.data(), grin.size(), 32, &img), 1);
    EXPECT_EQ(img.height, 32);
    EXPECT_GT(img.width, 16);
    size_t opaque = 0, coloured = 0;
    for (int i = 0; i < img.width * img.height; ++i) {
        const uint8_t* p = img.rgba + i * 4;
        opaque += p[3] > 128;
        // the face is yellow: red and green well above blue
        coloured += p[3] > 128 && p[0] > 150 && p[2] < 120;
    }
    EXPECT_GT(opaque, (size_t)(img.width * img.height / 3));
    EXPECT_GT(coloured, opaque / 3);
    deduzo_emoji_free(&img);
    DeduzoEmojiImage none{};
    EXPECT_EQ(deduzo_emoji_render("a", 1, 32, &none), 0);
    EXPECT_EQ(none.rgba, nullptr);
}

} // namespace

#include "launcher/deduzo_emoji_sprites.h"

namespace {

TEST(EmojiSprites, OneSpritePerSequenceAndRestoreGivesTheTextBack)
{
    emoji_sprites_clear();
    const std::vector<uint8_t> px = sheet();
    ASSERT_EQ(deduzo_emoji_flags_load_rgba(px.data(), 520, 390), 1);
    const std::string de = u8({0x1F1E9, 0x1F1EA});
    const int a = emoji_sprite_for(de.data(), de.size(), 15);
    ASSERT_EQ(a, 0);
    EXPECT_EQ(emoji_sprite_for(de.data(), de.size(), 15), 0);
    EXPECT_TRUE(emoji_sprites_take_dirty());
    EXPECT_FALSE(emoji_sprites_take_dirty());
    const EmojiSprite* sp = emoji_sprite_at(a);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->code_point, 0xE000u);
    EXPECT_EQ(sp->width, 20);
    EXPECT_EQ(sp->atlas_rect, -1);
    // a new font size draws the sprite again in place: same code point, same text
    emoji_sprites_set_pixels(30);
    EXPECT_EQ(emoji_sprites().size(), 1u);
    EXPECT_EQ(emoji_sprite_at(0)->code_point, 0xE000u);
    EXPECT_EQ(emoji_sprite_at(0)->text, de);
    EXPECT_EQ(emoji_sprite_at(0)->width, 40);
    EXPECT_EQ(emoji_sprite_at(0)->rgba.size(), size_t(40 * 30 * 4));
    EXPECT_EQ(emoji_sprite_for(de.data(), de.size(), 30), 0);
    emoji_sprites_set_pixels(15);

    // U+E000 is the sprite, U+E001 is beyond the table and stays
    const std::string display = "hi " + u8({0xE000}) + u8({0xE001}) + "!";
    char buf[64];
    emoji_restore(display.c_str(), buf, sizeof buf);
    EXPECT_EQ(std::string(buf), "hi " + de + u8({0xE001}) + "!");
    // a piece that does not fit ends the copy
    char small[6];
    emoji_restore(display.c_str(), small, sizeof small);
    EXPECT_STREQ(small, "hi ");
    emoji_restore("", buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    emoji_restore("ab\xE0", buf, sizeof buf);
    EXPECT_STREQ(buf, "ab\xE0");
    // a sequence nothing can draw keeps an entry that is never offered,
    // so it is not rendered again on every use
    EXPECT_EQ(emoji_sprite_for("a", 1, 15), -1);
    ASSERT_EQ(emoji_sprites().size(), 2u);
    EXPECT_FALSE(emoji_sprite_at(1)->rendered);
    EXPECT_EQ(emoji_sprite_for("a", 1, 15), -1);
    EXPECT_EQ(emoji_sprites().size(), 2u);
    emoji_sprites_clear();
    EXPECT_EQ(emoji_sprites().size(), 0u);
}

} // namespace
