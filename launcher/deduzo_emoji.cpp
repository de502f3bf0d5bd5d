// Emoji rendering: the flag sheet, the FreeType back end over the system's
// colour emoji font, and the one-time probe that names the back end.
#include "launcher/deduzo_emoji.h"

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "launcher/launcher_image.h"

namespace {

// Where Debian's colour emoji font lives.
const char* const kFontPaths[] = {
    "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
    "/usr/share/fonts/noto/NotoColorEmoji.ttf",
};

// One picture holds 26 x 26 equal cells, the first letter picking the row and the second the
// column. present is indexed row * 26 + col and marks cells with something drawn in them. w stays
// 0 until a sheet loads, which is how the flag functions tell that there is one.
struct Sheet {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0, cell_w = 0, cell_h = 0;
    uint8_t present[26 * 26] = {};
};

// The state behind the functions here. ft_tried and probed are one-way latches: once set, the
// answer in face or available is reused without touching the font again.
struct State {
    bool probed = false, available = false;
    bool ft_tried = false;
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    Sheet sheet;
};
State s;

// Zeroed pixels, so the image starts transparent. On failure width and height are not written, so
// an image the caller has just reset stays empty. The block comes from calloc because
// deduzo_emoji_free hands it to free.
bool alloc_image(DeduzoEmojiImage* image, int32_t w, int32_t h)
{
    image->rgba = static_cast<uint8_t*>(calloc((size_t)w * (size_t)h, 4));
    if (!image->rgba) return false;
    image->width = w;
    image->height = h;
    return true;
}

// 0..25 for a letter of either case, else -1. isalpha follows the locale, so the bound at 0x80
// keeps accented letters from giving an index outside the 26 x 26 table.
int letter(char c) { return isalpha((unsigned char)c) && (unsigned char)c < 0x80 ? toupper((unsigned char)c) - 'A' : -1; }

// Box filter of an RGBA source rectangle into an RGBA image, colours
// weighted by alpha.
void box_scale(const uint8_t* src, int32_t pitch, int32_t sw, int32_t sh, DeduzoEmojiImage* out)
{
    for (int32_t y = 0; y < out->height; ++y) {
        // Row y of the output covers source rows [y0, y1). From 128 rows to 16, row 1 averages
        // rows 8 to 15. The product is taken in 64 bits so it cannot overflow.
        const int32_t y0 = (int32_t)((int64_t)y * sh / out->height);
        int32_t y1 = (int32_t)((int64_t)(y + 1) * sh / out->height);
        // When enlarging, the span can be empty: from 2 rows to 4, row 0 gives 0..0. Widening it
        // to one row repeats the nearest source row instead of leaving a gap.
        if (y1 < y0 + 1) y1 = y0 + 1;
        if (y1 > sh) y1 = sh;
        for (int32_t x = 0; x < out->width; ++x) {
            const int32_t x0 = (int32_t)((int64_t)x * sw / out->width);
            int32_t x1 = (int32_t)((int64_t)(x + 1) * sw / out->width);
            if (x1 < x0 + 1) x1 = x0 + 1;
            if (x1 > sw) x1 = sw;
            double r = 0, g = 0, b = 0, wsum = 0;
            int count = 0;
            for (int32_t yy = y0; yy < y1; ++yy)
                for (int32_t xx = x0; xx < x1; ++xx) {
                    const uint8_t* p = src + (size_t)yy * pitch + (size_t)xx * 4;
                    // Weighting by alpha keeps the hidden colour of transparent pixels out of the
                    // result. One opaque red pixel beside one transparent pixel gives full red
                    // (255 / 1) at alpha 128, not a darkened red.
                    const double w = p[3] / 255.0;
                    r += p[0] * w;
                    g += p[1] * w;
                    b += p[2] * w;
                    wsum += w;
                    ++count;
                }
            uint8_t* o = out->rgba + ((size_t)y * out->width + x) * 4;
            // Fully transparent boxes have no weight to divide by, so they become clear black.
            if (count == 0 || wsum <= 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            o[0] = (uint8_t)(r / wsum + 0.5);
            o[1] = (uint8_t)(g / wsum + 0.5);
            o[2] = (uint8_t)(b / wsum + 0.5);
            o[3] = (uint8_t)(255.0 * wsum / count + 0.5);
        }
    }
}

bool ft_ready()
{
    // The font is looked for once per run; a failed first attempt is final.
    if (s.ft_tried) return s.face != nullptr;
    s.ft_tried = true;
    if (FT_Init_FreeType(&s.ft) != 0) {
        s.ft = nullptr;
        return false;
    }
    for (const char* path : kFontPaths) {
        if (FT_New_Face(s.ft, path, 0, &s.face) == 0) break;
        // The result is judged by the face pointer alone, so a failed path must leave it null.
        s.face = nullptr;
    }
    // a colour bitmap font has fixed strikes: take the first
    if (s.face && FT_HAS_FIXED_SIZES(s.face) && FT_Select_Size(s.face, 0) != 0) {
        // A face whose strike cannot be selected is dropped, as glyph loading needs a size in
        // effect.
        FT_Done_Face(s.face);
        s.face = nullptr;
    }
    return s.face != nullptr;
}

// The first code point of a UTF-8 text, 0 when it does not decode.
uint32_t first_code_point(const uint8_t* t, size_t n)
{
    if (n == 0) return 0;
    if (t[0] < 0x80) return t[0];
    const size_t len = t[0] >= 0xF0 && t[0] <= 0xF7 ? 4 : t[0] >= 0xE0 ? 3 : t[0] >= 0xC0 ? 2 : 0;
    if (len == 0 || n < len) return 0;
    // The mask keeps the payload bits of the lead byte, 0x07 for four bytes. F0 9F 98 80 gathers
    // 0, 0x1F, 0x18, 0 into U+1F600.
    uint32_t cp = t[0] & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (t[i] & 0x3F);
    return cp;
}

bool probe()
{
    if (!s.probed) {
        s.probed = true;
        DeduzoEmojiImage img{};
        // Draws U+1F600 at 16 pixels, so the back end counts as available only if a glyph really
        // comes out, not merely because a font opened.
        s.available = deduzo_emoji_render_freetype("\xF0\x9F\x98\x80", 4, 16, &img) != 0;
        deduzo_emoji_free(&img);
    }
    return s.available;
}

} // namespace

void deduzo_emoji_free(DeduzoEmojiImage* image)
{
    // The reset after free leaves a null pointer, so freeing the same image twice does no harm.
    if (!image) return;
    free(image->rgba);
    *image = DeduzoEmojiImage{};
}

// Asks only whether a face opened, while deduzo_emoji_backend_name also needs the probe's test
// glyph to draw.
const char* deduzo_emoji_freetype_name(void) { return ft_ready() ? "freetype" : "none"; }

int deduzo_emoji_render_freetype(const char* text, size_t length, int px, DeduzoEmojiImage* image)
{
    // The image is overwritten, not freed, so a caller reusing one must release its pixels first.
    // The early reset also means the failure returns leave it empty.
    if (!image) return 0;
    *image = DeduzoEmojiImage{};
    if (!text || length == 0 || px <= 0 || !ft_ready()) return 0;
    // without a shaper the sequence draws as its first code point's glyph
    const uint32_t cp = first_code_point(reinterpret_cast<const uint8_t*>(text), length);
    // Glyph 0 is the font's missing-glyph shape; it is refused below so that no placeholder box is
    // drawn.
    const FT_UInt glyph = cp ? FT_Get_Char_Index(s.face, cp) : 0;
    if (glyph == 0 || FT_Load_Glyph(s.face, glyph, FT_LOAD_COLOR) != 0) return 0;
    if (s.face->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(s.face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return 0;
    const FT_Bitmap& bm = s.face->glyph->bitmap;
    // The size limits also keep sw * 4 and the buffer size well within range.
    if (bm.width == 0 || bm.rows == 0 || bm.width > 4096 || bm.rows > 4096) return 0;
    const int32_t sw = (int32_t)bm.width, sh = (int32_t)bm.rows;
    // straight RGBA of the strike
    std::vector<uint8_t> src((size_t)sw * sh * 4);
    for (int32_t y = 0; y < sh; ++y) {
        // Rows are stepped by pitch, since a bitmap row may be wider than its pixels.
        const uint8_t* row = bm.buffer + (ptrdiff_t)y * bm.pitch;
        for (int32_t x = 0; x < sw; ++x) {
            uint8_t* o = &src[((size_t)y * sw + x) * 4];
            if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
                const uint8_t b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2], a = row[x * 4 + 3];
                // FreeType's BGRA colours are premultiplied, while the image is straight RGBA. At
                // alpha 128 a stored 64 becomes 64 * 255 / 128 = 127. The clamp covers a colour
                // larger than its alpha.
                const auto un = [a](uint8_t c) { return (uint8_t)(a == 0 ? 0 : (c * 255 / a > 255 ? 255 : c * 255 / a)); };
                o[0] = un(r);
                o[1] = un(g);
                o[2] = un(b);
                o[3] = a;
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                // An outline glyph gives coverage only, so it becomes white with the coverage as
                // alpha.
                o[0] = o[1] = o[2] = 255;
                o[3] = row[x];
            } else {
                return 0;
            }
        }
    }
    // The height is px and the width follows the strike's shape: 136 x 128 at 32 pixels gives 34 x
    // 32.
    int32_t ow = (int32_t)lround((double)sw * px / sh);
    if (ow < 1) ow = 1;
    if (px > 1024 || ow > 1024 || !alloc_image(image, ow, px)) return 0;
    box_scale(src.data(), sw * 4, sw, sh, image);
    return 1;
}

int deduzo_emoji_backend_available(void) { return probe() ? 1 : 0; }
const char* deduzo_emoji_backend_name(void) { return probe() ? "freetype" : "none"; }

int deduzo_emoji_render(const char* text, size_t length, int px, DeduzoEmojiImage* image)
{
    if (!image) return 0;
    *image = DeduzoEmojiImage{};
    if (!text || length == 0 || px <= 0) return 0;
    char a = 0, b = 0;
    // Flags come before the probe, so a loaded sheet draws them even without a font. A pair with
    // no cell in the sheet falls through to the rasteriser.
    if (deduzo_emoji_flags_code(text, length, &a, &b) && deduzo_emoji_flags_has(a, b))
        return deduzo_emoji_flags_render(a, b, px, image);
    if (!probe()) return 0;
    return deduzo_emoji_render_freetype(text, length, px, image);
}

int deduzo_emoji_flags_load_rgba(const uint8_t* rgba, int32_t w, int32_t h)
{
    // Both sides must divide evenly into 26 cells: 520 x 390 gives cells of 20 x 15. A refused
    // picture leaves the earlier sheet in use.
    if (!rgba || w < 26 || h < 26 || w % 26 || h % 26) return 0;
    Sheet sh;
    sh.rgba.assign(rgba, rgba + (size_t)w * h * 4);
    sh.w = w;
    sh.h = h;
    sh.cell_w = w / 26;
    sh.cell_h = h / 26;
    for (int32_t row = 0; row < 26; ++row)
        for (int32_t col = 0; col < 26; ++col) {
            // A single pixel with non-zero alpha marks the cell as present, and the scan of that
            // cell stops there.
            uint8_t any = 0;
            for (int32_t y = 0; y < sh.cell_h && !any; ++y)
                for (int32_t x = 0; x < sh.cell_w && !any; ++x)
                    any = sh.rgba[(((size_t)(row * sh.cell_h + y)) * w + (size_t)(col * sh.cell_w + x)) * 4 + 3] != 0;
            sh.present[row * 26 + col] = any;
        }
    // The new sheet replaces the old in one step, after its presence table is complete.
    s.sheet = std::move(sh);
    return 1;
}

int deduzo_emoji_flags_load(const char* path)
{
    if (!path || !path[0]) return 0;
    int32_t w = 0, h = 0;
    uint8_t* px = launcher_image_load_rgba(path, &w, &h);
    if (!px) return 0;
    const int ok = deduzo_emoji_flags_load_rgba(px, w, h);
    launcher_image_free(px);
    return ok;
}

int deduzo_emoji_flags_available(void) { return s.sheet.w > 0 ? 1 : 0; }

void deduzo_emoji_flags_cell(int32_t* w, int32_t* h)
{
    if (w) *w = s.sheet.cell_w;
    if (h) *h = s.sheet.cell_h;
}

int deduzo_emoji_flags_has(char first, char second)
{
    const int r = letter(first), c = letter(second);
    return r >= 0 && c >= 0 && s.sheet.w > 0 && s.sheet.present[r * 26 + c] ? 1 : 0;
}

int deduzo_emoji_flags_code(const char* text, size_t length, char* first_out, char* second_out)
{
    if (!text || length != 8) return 0;
    const uint8_t* t = reinterpret_cast<const uint8_t*>(text);
    char letters[2];
    for (int i = 0; i < 2; ++i) {
        const uint8_t* q = t + i * 4;
        // U+1F1E6..U+1F1FF is F0 9F 87 A6..BF
        if (q[0] != 0xF0 || q[1] != 0x9F || q[2] != 0x87 || q[3] < 0xA6 || q[3] > 0xBF) return 0;
        // The last byte alone carries the letter: A8 - A6 = 2 gives 'C'.
        letters[i] = (char)('A' + (q[3] - 0xA6));
    }
    if (first_out) *first_out = letters[0];
    if (second_out) *second_out = letters[1];
    return 1;
}

int deduzo_emoji_flags_render(char first, char second, int px, DeduzoEmojiImage* image)
{
    if (!image) return 0;
    *image = DeduzoEmojiImage{};
    if (px <= 0 || px > 1024 || !deduzo_emoji_flags_has(first, second)) return 0;
    const Sheet& sh = s.sheet;
    const int32_t ow = (int32_t)lround((double)sh.cell_w * px / sh.cell_h);
    if (ow < 1 || !alloc_image(image, ow, px)) return 0;
    const int r = letter(first), c = letter(second);
    // Points at the cell's top-left pixel inside the sheet. The pitch passed below is that of a
    // whole sheet row, so each step down lands in the same cell.
    const uint8_t* cell = sh.rgba.data() + ((size_t)(r * sh.cell_h) * sh.w + (size_t)(c * sh.cell_w)) * 4;
    box_scale(cell, sh.w * 4, sh.cell_w, sh.cell_h, image);
    return 1;
}
