// The runtime-UI software renderer (see runtime_ui_render.h).
#include "host/menu/runtime_ui_render.h"

#include <string.h>

#include "host/menu/runtime_ui_state.h"

namespace {

// Row r of a glyph is bits 5r..5r+4, bit 4 the leftmost column.
constexpr uint64_t G(uint64_t r0, uint64_t r1, uint64_t r2, uint64_t r3, uint64_t r4, uint64_t r5, uint64_t r6)
{
    // Seven rows of five bits need 35 bits, hence the 64-bit type. The underscore has just its
    // last row set, which lands in bits 30 to 34.
    return r0 | r1 << 5 | r2 << 10 | r3 << 15 | r4 << 20 | r5 << 25 | r6 << 30;
}

// Stands in for characters that have no drawing of their own, both inside the table and outside
// its range.
constexpr uint64_t kPlaceholder = G(0b01110, 0b10001, 0b00010, 0b00100, 0b00100, 0b00000, 0b00100);

// Characters 32 (space) to 95 (underscore).
constexpr uint64_t kGlyphs[64] = {
    G(0, 0, 0, 0, 0, 0, 0),                                            // space
    G(0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00100), // !
    kPlaceholder,                                                      // "
    G(0b01010, 0b01010, 0b11111, 0b01010, 0b11111, 0b01010, 0b01010), // #
    kPlaceholder,                                                      // $
    G(0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011), // %
    kPlaceholder,                                                      // &
    G(0b00100, 0b00100, 0b01000, 0b00000, 0b00000, 0b00000, 0b00000), // '
    G(0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b00100, 0b00010), // (
    G(0b01000, 0b00100, 0b00010, 0b00010, 0b00010, 0b00100, 0b01000), // )
    kPlaceholder,                                                      // *
    G(0b00000, 0b00100, 0b00100, 0b11111, 0b00100, 0b00100, 0b00000), // +
    G(0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b00100, 0b01000), // ,
    G(0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000), // -
    G(0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100), // .
    G(0b00000, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b00000), // /
    G(0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110), // 0
    G(0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110), // 1
    G(0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111), // 2
    G(0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110), // 3
    G(0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010), // 4
    G(0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110), // 5
    G(0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110), // 6
    G(0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000), // 7
    G(0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110), // 8
    G(0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100), // 9
    G(0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000), // :
    kPlaceholder,                                                      // ;
    G(0b00010, 0b00100, 0b01000, 0b10000, 0b01000, 0b00100, 0b00010), // <
    G(0b00000, 0b00000, 0b11111, 0b00000, 0b11111, 0b00000, 0b00000), // =
    G(0b01000, 0b00100, 0b00010, 0b00001, 0b00010, 0b00100, 0b01000), // >
    G(0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b00000, 0b00100), // ?
    kPlaceholder,                                                      // @
    G(0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001), // A
    G(0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110), // B
    G(0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110), // C
    G(0b11100, 0b10010, 0b10001, 0b10001, 0b10001, 0b10010, 0b11100), // D
    G(0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111), // E
    G(0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000), // F
    G(0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111), // G
    G(0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001), // H
    G(0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110), // I
    G(0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100), // J
    G(0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001), // K
    G(0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111), // L
    G(0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001), // M
    G(0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001), // N
    G(0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110), // O
    G(0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000), // P
    G(0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101), // Q
    G(0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001), // R
    G(0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110), // S
    G(0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100), // T
    G(0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110), // U
    G(0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100), // V
    G(0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010), // W
    G(0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001), // X
    G(0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100), // Y
    G(0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111), // Z
    G(0b01110, 0b01000, 0b01000, 0b01000, 0b01000, 0b01000, 0b01110), // [
    kPlaceholder,                                                      // backslash
    G(0b01110, 0b00010, 0b00010, 0b00010, 0b00010, 0b00010, 0b01110), // ]
    kPlaceholder,                                                      // ^
    G(0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b11111), // _
};

// Lower case shares the capitals' glyphs: 'a' becomes 'A', 65, which is entry 33. Control
// characters and those above the underscore, such as '{', get the placeholder.
uint64_t glyph(unsigned char c)
{
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    return c >= 32 && c <= 95 ? kGlyphs[c - 32] : kPlaceholder;
}

struct Palette {
    // Colours are 0xRRGGBB without alpha, which rect adds. palette fills them by position, so
    // changing the order here means changing every row there.
    uint32_t line, selection, accent, panel, dim, bright;
};

// Tests for a prefix without regard to ASCII case. Just the text is folded to capitals, so the
// prefix must be given in capitals. A text shorter than the prefix fails at its terminator and is
// not read beyond it.
bool starts(const char* p, const char* prefix)
{
    for (; *prefix; ++p, ++prefix) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != *prefix) return false;
    }
    return true;
}

Palette palette(const char* platform)
{
    const char* p = platform ? platform : "";
    if (starts(p, "PS")) return {0x283147, 0x202C45, 0x2D7CFF, 0x121725, 0x7D89A2, 0xE8EBF5};
    // GBA and GBC must be tested before GB, which is a prefix of both and would otherwise catch
    // them. A null or unmatched platform falls through to the last row.
    if (starts(p, "GBA")) return {0x342F52, 0x292545, 0x766CF0, 0x17152A, 0x8582A4, 0xEBEAF4};
    if (starts(p, "GBC")) return {0x3B2943, 0x2D1F34, 0x9A5CFF, 0x1A121D, 0x97899E, 0xEEEAF0};
    if (starts(p, "GB")) return {0x2D381F, 0x232C18, 0x9A5CFF, 0x141A0F, 0x8A9279, 0xE9ECDF};
    if (starts(p, "GE")) return {0x25344B, 0x1F2C43, 0x16A1E6, 0x111725, 0x7E8AA3, 0xE9ECF5};
    if (starts(p, "NDS")) return {0x343B44, 0x212A30, 0x5392EC, 0x13151A, 0x8E97A2, 0xEBEFF4};
    if (starts(p, "N64")) return {0x34363B, 0x2C2E34, 0x3473DF, 0x181A1D, 0x898E97, 0xECEDF0};
    if (starts(p, "NES")) return {0x33373C, 0x2C2F36, 0xE43127, 0x181B1E, 0x898E95, 0xEBEBED};
    return {0x2B3550, 0x242F46, 0x9A5CFF, 0x131A28, 0x8690A8, 0xEBEDF6};
}

// The caller's buffer; rows need not be 4-byte aligned.
struct Canvas {
    uint8_t* base;
    int w, h;
    // Distance between rows in bytes, not pixels; it may be larger than 4 * w.
    size_t stride;
    uint32_t get(int x, int y) const
    {
        // memcpy makes the access valid at any alignment. Neither get nor put checks bounds; rect
        // clips before calling them.
        uint32_t v;
        memcpy(&v, base + size_t(y) * stride + size_t(x) * 4, 4);
        return v;
    }
    void put(int x, int y, uint32_t v) const { memcpy(base + size_t(y) * stride + size_t(x) * 4, &v, 4); }
};

// The one place that writes pixels; outlines and text are built from it. It expects alpha to be 0
// or more, and 255 or above paints solid without reading the old pixel.
void rect(const Canvas& c, int x, int y, int w, int h, uint32_t rgb, int alpha)
{
    // Clips to the canvas, so callers may pass rectangles that reach outside: x = -3 with w = 10
    // covers columns 0 to 6. The sums use 64 bits so that they can't overflow, and an empty result
    // simply skips the loops.
    const int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int64_t x1 = int64_t(x) + w < c.w ? int64_t(x) + w : c.w;
    const int64_t y1 = int64_t(y) + h < c.h ? int64_t(y) + h : c.h;
    for (int64_t py = y0; py < y1; ++py)
        for (int64_t px = x0; px < x1; ++px) {
            uint32_t out = 0xFF000000u | rgb;
            if (alpha < 255) {
                const uint32_t old = c.get(int(px), int(py));
                out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t a = (rgb >> shift) & 0xFF, b = (old >> shift) & 0xFF;
                    // Blends one colour channel: alpha 128 with 200 over 100 gives (25600 + 12700)
                    // / 255 = 150. The stored pixel is opaque whatever the alpha was.
                    out |= ((uint32_t(alpha) * a + uint32_t(255 - alpha) * b) / 255) << shift;
                }
            }
            c.put(int(px), int(py), out);
        }
}

// The four strips lie inside the rectangle, so the border adds nothing to its size. Corners are
// painted twice, which doesn't show because the strips are solid.
void outline(const Canvas& c, int x, int y, int w, int h, int t, uint32_t rgb)
{
    rect(c, x, y, w, t, rgb, 255);
    rect(c, x, y + h - t, w, t, rgb, 255);
    rect(c, x, y, t, h, rgb, 255);
    rect(c, x + w - t, y, t, h, rgb, 255);
}

int text_width(const char* text, int scale)
{
    int n = 0;
    // Bytes of 128 and above are not counted, just as draw_text skips them, so measured and drawn
    // widths agree. A character takes 6 columns, 5 for the glyph and 1 for the gap: "GBA" at scale
    // 2 is 36 wide.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) n += *p < 128;
    return n * 6 * scale;
}

// Draws left to right and stops before the first character whose glyph would cross right, so text
// is cut at whole characters. Null draws nothing.
void draw_text(const Canvas& c, int x, int y, int scale, uint32_t rgb, const char* text, int right)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        if (*p >= 128) continue;
        if (x + 5 * scale > right) return;
        const uint64_t g = glyph(*p);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g >> (5 * row + 4 - col) & 1) rect(c, x + col * scale, y + row * scale, scale, scale, rgb, 255);
        x += 6 * scale;
    }
}

// Draws the toast as a centred box near the top, in units of the scale d. It splits the text into
// lines, sizes the box to the widest one, then draws them.
void render_toast_argb(const DeduzoRuntimeUi* ui, const Canvas& c, int d)
{
    const Palette pal = palette(ui->cfg.platform);
    const char* lines[8];
    size_t lens[8];
    int count = 0;
    const bool titled = ui->toast_title[0] != 0;
    if (titled) {
        lines[count] = ui->toast_title;
        lens[count++] = strlen(ui->toast_title);
    }
    // Title and body together give at most 8 lines, and further ones are left out. An empty line
    // between two line breaks keeps its row, while a break at the very end adds none.
    for (const char* p = ui->toast_body; *p && count < 8;) {
        const char* nl = strchr(p, '\n');
        const size_t len = nl ? size_t(nl - p) : strlen(p);
        lines[count] = p;
        lens[count++] = len;
        if (!nl) break;
        p = nl + 1;
    }
    int widest = 0;
    // The collected lines point into the model's text and are not terminated there, so each is
    // copied here before use. The title passes through the same buffer and has to fit it too.
    char line[RUI_TOAST_BODY_CHARS + 1];
    for (int i = 0; i < count; ++i) {
        memcpy(line, lines[i], lens[i]);
        line[lens[i]] = 0;
        const int w = text_width(line, d);
        widest = w > widest ? w : widest;
    }
    // Leaves 4 * d at both sides of the widest line. Ten characters at d = 2 are 120 wide, so the
    // box is 136, unless the canvas is too narrow.
    const int w = widest + 8 * d < c.w - 2 * d ? widest + 8 * d : c.w - 2 * d;
    // Rows are 9 * d apart and the first starts 4 * d below the top edge. This height leaves the
    // same 4 * d under the last glyph row; two lines at d = 2 give 48.
    const int h = 9 * d * count + 6 * d;
    const int x = (c.w - w) / 2, y = 4 * d;
    rect(c, x, y, w, h, pal.panel, int(230.0f * ui->opacity));
    // Half of d would round to 0 at d = 1 and leave no border.
    outline(c, x, y, w, h, d == 1 ? 1 : d / 2, pal.accent);
    for (int i = 0; i < count; ++i) {
        memcpy(line, lines[i], lens[i]);
        line[lens[i]] = 0;
        draw_text(c, x + 4 * d, 8 * d + 9 * d * i, d, titled && i == 0 ? pal.accent : pal.bright, line,
                  x + w - 4 * d);
    }
}

} // namespace

extern "C" void deduzo_runtime_ui_render_argb8888(DeduzoRuntimeUi* ui, uint32_t* pixels, int width, int height,
                                                  int stride)
{
    // stride is in bytes and must hold a full row: a width of 640 needs at least 2560. The product
    // is taken in 64 bits so that a huge width can't pass by overflow.
    if (!ui || !pixels || width <= 0 || height <= 0 || stride < 0 || int64_t(stride) < 4 * int64_t(width)) return;
    const Canvas c{reinterpret_cast<uint8_t*>(pixels), width, height, size_t(stride)};
    // Whole-number scale that the layout below is measured in: 480 rows give 2, 1080 give 4, and
    // fewer than 448 give 1.
    const int S = height / 224 > 0 ? height / 224 : 1;
    const bool toast = deduzo_runtime_ui_toast_visible(ui);
    // With the menu closed, pixels outside the toast are left as the caller had them.
    if (!ui->open) {
        if (toast) render_toast_argb(ui, c, S);
        return;
    }
    const Palette pal = palette(ui->cfg.platform);
    const int W = width, H = height;
    // The panel is 244 units wide, or less where the canvas leaves no margin of 6 units a side. At
    // 640 by 480, S is 2, PW is 488, PH is 456 and the corner is at 76, 12.
    const int PW = 244 * S < W - 12 * S ? 244 * S : W - 12 * S;
    const int PH = H - 12 * S;
    const int x0 = (W - PW) / 2, y0 = 6 * S;
    // 130 at the default dim of 150/255
    const double dim = 130.0 * double(ui->dim) / 0.5882353;
    // A dim of 1 comes to an alpha of 221, so the picture still shows faintly; the cap catches
    // larger values.
    rect(c, 0, 0, W, H, 0x000000, dim > 255 ? 255 : int(dim));
    rect(c, x0, y0, PW, PH, pal.panel, int(238.0f * ui->opacity));
    outline(c, x0, y0, PW, PH, S, pal.accent);
    const int L = x0 + 8 * S, R = x0 + PW - 8 * S;

    // header
    const char* title = ui->cfg.title ? ui->cfg.title : "Settings";
    draw_text(c, L, 14 * S, S, pal.accent, title, R);
    // Declared outside the block because subtitle may point into it until the header is drawn.
    char page[256];
    const char* subtitle = ui->cfg.subtitle ? ui->cfg.subtitle : "";
    if (ui->in_section && ui->folder[0]) {
        deduzo_runtime_ui_page_title(ui, page, sizeof page);
        subtitle = page;
    }
    int shift = 0;
    if (*subtitle) {
        const int tw = text_width(title, S), sw = text_width(subtitle, S);
        const int sx = R - sw > L ? R - sw : L;
        // Title and subtitle share a line if a gap of 4 units fits between them. For PW = 488 at S
        // = 2 the room is 456, so beside an 8-character title, 96 wide, up to 29 characters fit.
        if (tw + 4 * S + sw <= PW - 16 * S) {
            draw_text(c, sx, 14 * S, S, pal.dim, subtitle, R);
        } else {
            draw_text(c, sx, 24 * S, S, pal.dim, subtitle, R);
            // The subtitle went to a second line, so the rule and the rows below it move down by
            // the same amount.
            shift = 10 * S;
        }
    }
    rect(c, L, 30 * S + shift, PW - 16 * S, S, pal.line, 255);

    // rows
    const int first_y = 38 * S + shift;
    const int B = y0 + PH - 28 * S;
    // Rows are 15 units high. At 640 by 480 without a shift, B is 412 and first_y is 76, which
    // gives 336 / 30 = 11 rows. At least one is kept on a very low canvas.
    const int visible = (B - first_y) / (15 * S) > 1 ? (B - first_y) / (15 * S) : 1;
    const size_t count = ui->in_section ? rui_page_rows(ui) : ui->section_count;
    const size_t sel = ui->in_section ? ui->sel_row : ui->sel_section;
    // Scrolling is worked out afresh from the selection, with no stored position. With 11 visible
    // rows, selections 0 to 10 start at row 0, and selection 11 starts at row 1 and sits at the
    // bottom.
    const size_t first = sel < size_t(visible) ? 0 : sel - size_t(visible) + 1;
    RuiRow selected_row{};
    bool have_selected = false;
    for (size_t i = first; i < count && i < first + size_t(visible); ++i) {
        const int y = first_y + int(i - first) * 15 * S;
        const bool on = i == sel;
        if (on) rect(c, x0 + 4 * S, y - 3 * S, PW - 8 * S, 15 * S, pal.selection, 255);
        char name[RUI_FOLDER_CHARS + 1];
        if (!ui->in_section) {
            // The name stops 12 units before the right edge, which leaves room for the arrow.
            draw_text(c, L, y, S, on ? pal.bright : pal.dim, ui->sections[i], R - 12 * S);
            draw_text(c, R - 5 * S, y, S, on ? pal.accent : pal.dim, ">", R);
            continue;
        }
        RuiRow r{};
        if (!rui_page_row(ui, i, &r)) break;
        if (on) {
            // Kept for the hint line, which is drawn after the loop.
            selected_row = r;
            have_selected = true;
        }
        if (!r.item) {
            // The folder name comes with a length, so it is copied and terminated before drawing,
            // and cut if it is longer than the buffer.
            const size_t n = r.name_len < sizeof name - 1 ? r.name_len : sizeof name - 1;
            memcpy(name, r.name, n);
            name[n] = 0;
            draw_text(c, L, y, S, on ? pal.bright : pal.dim, name, R - 12 * S);
            draw_text(c, R - 5 * S, y, S, on ? pal.accent : pal.dim, ">", R);
            continue;
        }
        // A disabled item can be selected and gets the selection bar, but its text stays dim.
        const bool lit = on && deduzo_runtime_ui_item_enabled(ui, r.item);
        char value[96];
        rui_value_text(ui, r.item, value, sizeof value);
        const int vx = R - text_width(value, S);
        draw_text(c, vx, y, S, lit ? pal.accent : pal.dim, value, R);
        // The value is placed first and the label is cut 8 units before it, so a long label
        // doesn't run into the value.
        draw_text(c, L, y, S, lit ? pal.bright : pal.dim, r.item->label, vx - 8 * S);
    }

    // hint line
    rect(c, L, B - 4 * S, PW - 16 * S, S, pal.line, 255);
    const char* hint = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
    if (ui->in_section && have_selected) {
        // Help replaces the general key hint; a selected item without help keeps that hint, as
        // does the section list.
        if (selected_row.item && selected_row.item->help && *selected_row.item->help)
            hint = selected_row.item->help;
        else if (!selected_row.item)
            hint = "ENTER OPEN  ESC BACK";
    }
    draw_text(c, L, B + 3 * S, S, pal.dim, hint, R);

    // status: drawn smaller rather than cut when it is wider than the panel
    if (ui->status_frames > 0) {
        int s = S;
        while (s > 1 && text_width(ui->status, s) > R - L) --s;
        draw_text(c, R - text_width(ui->status, s), y0 + PH - 12 * S, s, pal.accent, ui->status, R);
        // Counts one per call, not by elapsed time, so the caller should render once per displayed
        // frame.
        --ui->status_frames;
    }
    // Comes last so that the toast lies over the panel.
    if (toast) render_toast_argb(ui, c, S);
}
