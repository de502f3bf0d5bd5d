// The runtime-UI software renderer by pixel probes: the panel's place and
// scale, the backdrop and panel blends, refused buffers, the subtitle that
// wraps, the scrolled row list, dim rows, the glyphs (capitals for lower
// case, the placeholder), the toast, and the whole 640 x 480 menu by the
// checksum of its buffer.
#include <gtest/gtest.h>

// item tables leave the fields they do not use (choices) zero
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <string>
#include <vector>

#include "host/menu/runtime_ui.h"
#include "host/menu/runtime_ui_render.h"

namespace {

constexpr uint32_t kAccent = 0xFF2D7CFF, kSelection = 0xFF202C45, kLine = 0xFF283147;
constexpr uint32_t kDim = 0xFF7D89A2, kBright = 0xFFE8EBF5;

int32_t g_value = 1;
bool g_enabled = true;

DeduzoRuntimeUiConfig config(const DeduzoRuntimeUiItem* items, size_t n)
{
    DeduzoRuntimeUiConfig c{};
    c.title = "Game menu";
    c.items = items;
    c.item_count = n;
    c.get_value = [](void*, const DeduzoRuntimeUiItem*, int32_t* out) {
        *out = g_value;
        return 1;
    };
    c.set_value = [](void*, const DeduzoRuntimeUiItem*, int32_t v) {
        g_value = v;
        return 1;
    };
    c.is_enabled = [](void*, const DeduzoRuntimeUiItem*) { return g_enabled ? 1 : 0; };
    c.platform = "psx";
    return c;
}

struct Image {
    int w, h;
    std::vector<uint32_t> px;
    Image(int w_, int h_, uint32_t fill = 0xFF10151C) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    // pixels of a colour in a rectangle
    int count(uint32_t c, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) == c;
        return n;
    }
    uint64_t hash() const
    {
        uint64_t h = 0x14650FB0739D0383ull;
        for (uint32_t p : px)
            for (int b = 0; b < 32; b += 8) h = (h ^ ((p >> b) & 0xFF)) * 0x100000001B3ull;
        return h;
    }
};

Image render(DeduzoRuntimeUi* ui, int w, int h)
{
    Image img(w, h);
    deduzo_runtime_ui_render_argb8888(ui, img.px.data(), w, h, w * 4);
    return img;
}

struct Menu {
    DeduzoRuntimeUi* ui;
    explicit Menu(const DeduzoRuntimeUiConfig& c) : ui(deduzo_runtime_ui_create(&c)) {}
    ~Menu() { deduzo_runtime_ui_destroy(ui); }
    operator DeduzoRuntimeUi*() const { return ui; }
};

const char* const kDiscs[] = {"Disc 1", "Disc 2"};
const DeduzoRuntimeUiItem kItems[] = {
    {"media.disc", "Disc", "Selected disc", "Choose a disc, then select Insert disc and resume.", DEDUZO_RUI_INTEGER, 1, 2, 1},
    {"media.insert", "Disc", "Insert disc and resume", "Change the disc while keeping your game running.",
     DEDUZO_RUI_ACTION},
    {"media.label", "Disc", "Label", nullptr, DEDUZO_RUI_CHOICE, 1, 2, 1, kDiscs},
    {"system.resume", "Game", "Resume", "Return to your game without changing discs.", DEDUZO_RUI_ACTION},
};

TEST(RuntimeUiRender, ThePanelScalesWithTheBufferHeight)
{
    Menu ui(config(kItems, std::size(kItems)));
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0);
    struct Case {
        int w, h, scale, x0, panel_w;
    } cases[] = {
        {640, 480, 2, 76, 488},  // scale 2: 244 x 2 wide
        {320, 200, 1, 38, 244},  // below 224 lines still scale 1
        {200, 224, 1, 6, 188},   // narrower than the panel: 12 x scale in from the sides
        {1280, 960, 4, 152, 976},
    };
    for (const Case& c : cases) {
        const Image img = render(ui, c.w, c.h);
        const int y0 = 6 * c.scale, ph = c.h - 12 * c.scale;
        EXPECT_EQ(img.at(c.x0, y0 + 50), kAccent) << c.w << "x" << c.h << ": the outline's left edge";
        EXPECT_EQ(img.at(c.x0 + c.scale - 1, y0 + 50), kAccent);
        EXPECT_NE(img.at(c.x0 + c.scale, y0 + ph - 3 * c.scale), kAccent) << "the outline is scale thick";
        EXPECT_EQ(img.at(c.x0 + c.panel_w - 1, y0 + ph - 1), kAccent) << c.w << "x" << c.h << ": bottom right";
        if (c.x0 > 0) EXPECT_EQ(img.at(c.x0 - 1, y0 + 50), 0xFF070A0Du) << "the backdrop dims at 130 / 255";
        // the panel at 238 / 255 over the dimmed picture
        EXPECT_EQ(img.at(c.x0 + c.scale, y0 + ph - 1 - c.scale), 0xFF111623u) << c.w << "x" << c.h;
        // the separator under the title at 30 x scale
        EXPECT_EQ(img.at(c.x0 + 8 * c.scale, 30 * c.scale), kLine);
    }
}

TEST(RuntimeUiRender, ABufferItCannotDrawIntoStaysUntouched)
{
    Menu ui(config(kItems, std::size(kItems)));
    deduzo_runtime_ui_open(ui);
    std::vector<uint32_t> px(64 * 64 + 8, 0x12345678u);
    deduzo_runtime_ui_render_argb8888(ui, px.data(), 64, 64, 64 * 4 - 1);
    deduzo_runtime_ui_render_argb8888(ui, px.data(), 0, 64, 0);
    deduzo_runtime_ui_render_argb8888(ui, px.data(), 64, -1, 256);
    deduzo_runtime_ui_render_argb8888(ui, nullptr, 64, 64, 256);
    deduzo_runtime_ui_render_argb8888(nullptr, px.data(), 64, 64, 256);
    EXPECT_EQ(std::count(px.begin(), px.end(), 0x12345678u), std::ptrdiff_t(px.size()));
    // rows that do not start on a word boundary are drawn all the same
    std::vector<uint8_t> bytes(size_t(64 * 4 + 2) * 64, 0);
    deduzo_runtime_ui_render_argb8888(ui, reinterpret_cast<uint32_t*>(bytes.data()), 64, 64, 64 * 4 + 2);
    EXPECT_NE(std::count(bytes.begin(), bytes.end(), 0), std::ptrdiff_t(bytes.size()));
    // a closed menu without a toast draws nothing
    deduzo_runtime_ui_close(ui);
    Image img = render(ui, 64, 64);
    EXPECT_EQ(img.count(0xFF10151C, 0, 0, 64, 64), 64 * 64);
}

TEST(RuntimeUiRender, RowsScrollToKeepTheSelectionAsTheLastVisibleRow)
{
    std::vector<std::string> labels;
    std::vector<DeduzoRuntimeUiItem> items;
    for (int i = 0; i < 20; ++i) labels.push_back("Row " + std::to_string(i));
    for (int i = 0; i < 20; ++i)
        items.push_back({"k", "S", labels[i].c_str(), nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1});
    Menu ui(config(items.data(), items.size()));
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0);
    // 224 lines: rows from y 38 to the hint line at 190, 10 of them
    for (int i = 0; i < 15; ++i) deduzo_runtime_ui_handle_input(ui, DEDUZO_RUI_IN_DOWN, 1, 0);
    const Image img = render(ui, 320, 224);
    const int x0 = (320 - 244) / 2;
    // row 15 is the tenth visible: its bar from 3 above y 38 + 9 x 15
    EXPECT_EQ(img.at(x0 + 4, 38 + 9 * 15 - 3), kSelection);
    EXPECT_EQ(img.at(x0 + 4, 38 + 9 * 15 + 11), kSelection);
    EXPECT_NE(img.at(x0 + 4, 38 + 8 * 15 - 3), kSelection) << "one bar only";
    // and the first visible row is row 6: the same picture as a list of
    // rows 6..15 with its last selected
    std::vector<DeduzoRuntimeUiItem> tail(items.begin() + 6, items.begin() + 16);
    Menu shorter(config(tail.data(), tail.size()));
    deduzo_runtime_ui_open(shorter);
    deduzo_runtime_ui_enter_section(shorter, 0);
    for (int i = 0; i < 9; ++i) deduzo_runtime_ui_handle_input(shorter, DEDUZO_RUI_IN_DOWN, 1, 0);
    EXPECT_EQ(render(shorter, 320, 224).hash(), img.hash());
}

TEST(RuntimeUiRender, ASelectedDisabledRowKeepsTheBarButIsDim)
{
    const DeduzoRuntimeUiItem item[] = {{"a", "S", "AAAA", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1}};
    Menu ui(config(item, 1));
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0);
    const int x0 = (320 - 244) / 2, L = x0 + 8, R = x0 + 244 - 8;
    for (bool on : {true, false}) {
        g_enabled = on;
        const Image img = render(ui, 320, 224);
        EXPECT_EQ(img.at(x0 + 4, 36), kSelection);
        EXPECT_EQ(img.count(kBright, L, 38, L + 24, 45) > 0, on) << "label";
        EXPECT_EQ(img.count(kDim, L, 38, L + 24, 45) > 0, !on);
        // the value "On" right-aligned at R
        EXPECT_EQ(img.count(kAccent, R - 12, 38, R, 45) > 0, on) << "value";
        EXPECT_EQ(img.count(kDim, R - 12, 38, R, 45) > 0, !on);
    }
    g_enabled = true;
}

// A menu of one item with this label, drawn.
uint64_t label_picture(const char* label)
{
    const DeduzoRuntimeUiItem item[] = {{"a", "S", label, nullptr, DEDUZO_RUI_ACTION}};
    Menu ui(config(item, 1));
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0);
    return render(ui, 320, 224).hash();
}

TEST(RuntimeUiRender, GlyphsAreCapitalsAndUnknownCharactersThePlaceholder)
{
    EXPECT_EQ(label_picture("on off"), label_picture("ON OFF"));
    EXPECT_EQ(label_picture("@"), label_picture("$"));
    EXPECT_EQ(label_picture("@"), label_picture("{"));
    EXPECT_EQ(label_picture("@"), label_picture("\x01"));
    EXPECT_NE(label_picture("@"), label_picture("?")) << "the question mark has its own glyph";
    EXPECT_EQ(label_picture("A\xC3\xA9"), label_picture("A")) << "bytes from 128 up are skipped";
    EXPECT_NE(label_picture("A"), label_picture("B"));
}

TEST(RuntimeUiRender, ALongSubtitleWrapsAndPushesTheListDown)
{
    for (bool long_one : {false, true}) {
        DeduzoRuntimeUiConfig c = config(kItems, std::size(kItems));
        c.subtitle = long_one ? "Mounted: Disc 1 of the very long title" : "Disc 1";
        Menu ui(c);
        deduzo_runtime_ui_open(ui);
        deduzo_runtime_ui_enter_section(ui, 0);
        const Image img = render(ui, 320, 224);
        const int x0 = 38, L = x0 + 8;
        EXPECT_EQ(img.at(L, 30) == kLine, !long_one);
        EXPECT_EQ(img.at(L, 40) == kLine, long_one) << "separator 10 lower";
        // the first row's bar follows
        EXPECT_EQ(img.at(x0 + 4, 38 - 3 + (long_one ? 10 : 0)), kSelection);
        // the subtitle in the dim colour, on the title line or the next
        EXPECT_EQ(img.count(kDim, L, 24, x0 + 236, 31) > 0, long_one);
    }
}

TEST(RuntimeUiRender, TheToastAloneWhileTheMenuIsClosed)
{
    Menu ui(config(kItems, std::size(kItems)));
    deduzo_runtime_ui_set_toast(ui, "Saved", "Slot 3\nis full");
    const Image img = render(ui, 320, 224);
    // "is full" is the widest of 3 lines: 7 x 6 + 8 wide, 9 x 3 + 6 high
    const int w = 7 * 6 + 8, x = (320 - w) / 2;
    EXPECT_EQ(img.at(x, 4), kAccent);
    EXPECT_EQ(img.at(x + w - 1, 4 + 33 - 1), kAccent);
    EXPECT_NE(img.at(x - 1, 4), kAccent);
    EXPECT_GT(img.count(kAccent, x + 4, 8, x + w - 4, 15), 0) << "the title in the accent colour";
    EXPECT_GT(img.count(kBright, x + 4, 17, x + w - 4, 24), 0) << "the body bright";
    EXPECT_EQ(img.count(0xFF10151C, 0, 40, 320, 224), 320 * 184) << "no panel, no backdrop";
}

TEST(RuntimeUiRender, TheFallbackMenuPictureAt640x480)
{
    DeduzoRuntimeUiConfig c = config(kItems, std::size(kItems));
    c.subtitle = "Mounted: Disc 1";
    Menu ui(c);
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0);
    deduzo_runtime_ui_handle_input(ui, DEDUZO_RUI_IN_DOWN, 1, 0);
    // the statuses the menus set are longer than the old 47-character cut
    const char* status = "Could not open that disc. Check its image files and try again.";
    deduzo_runtime_ui_set_status(ui, status);
    const Image img = render(ui, 640, 480);
    // too wide for the panel at scale 2: drawn whole at scale 1, ending at R
    const int R = 76 + 488 - 16, y = 12 + 456 - 24;
    EXPECT_GT(img.count(kAccent, R - 62 * 6, y, R - 61 * 6, y + 7), 0) << "its first character is drawn";
    EXPECT_EQ(img.count(kAccent, 92, y, R - 62 * 6, y + 14), 0);
    EXPECT_EQ(img.hash(), 2460221010190774123ull) << "the picture changed";
}

} // namespace
