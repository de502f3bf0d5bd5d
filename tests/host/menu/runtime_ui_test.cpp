// The runtime-UI menu model on a host of fake settings: sections and folder
// rows, navigation with wrap-around and skipped disabled rows, folder
// limits, value changes through the callbacks (integer clamp, choice wrap,
// toggles), held keys, which inputs are consumed; and the standard settings
// menu: the items a feature mask builds and the two-press confirmation
// within its status window.
#include <gtest/gtest.h>

// item tables leave the fields they do not use (choices) zero
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <map>
#include <string>
#include <vector>

#include "host/menu/runtime_ui.h"
#include "host/menu/runtime_ui_render.h"
#include "host/menu/runtime_ui_standard.h"

namespace {

// The application side of the menu, reached through the ctx pointer of each callback. It holds the
// setting values and records what the menu reported. Declare it before the Menu that uses it:
// destroying an open menu calls on_visibility, which writes into this struct, and locals are
// destroyed in reverse order.
struct Host {
    std::map<std::string, int32_t> values;
    // A key that is absent counts as enabled, so a test lists just the rows it wants switched off.
    std::map<std::string, bool> disabled;
    std::vector<std::string> actions;
    std::vector<int> visibility;
    int changes = 0;
    // When true, set_value returns 0 before it stores anything, as an application does that
    // rejects a change.
    bool refuse_set = false;
};

// Gives an empty string for a null item as well as a null key. Folder rows have no item, so the
// loops that search for a key can pass over them without a check of their own.
std::string key_of(const DeduzoRuntimeUiItem* item) { return item && item->key ? item->key : ""; }

// Wires the callbacks to one Host. The lambdas capture nothing, since they must convert to plain
// function pointers, so their state travels through ctx. The config holds the bare items pointer,
// and callers keep that array alive as long as the menu.
DeduzoRuntimeUiConfig config_for(Host& host, const DeduzoRuntimeUiItem* items, size_t n)
{
    DeduzoRuntimeUiConfig c{};
    c.title = "Test";
    c.items = items;
    c.item_count = n;
    c.ctx = &host;
    c.get_value = [](void* ctx, const DeduzoRuntimeUiItem* item, int32_t* out) {
        auto& v = static_cast<Host*>(ctx)->values;
        auto it = v.find(key_of(item));
        // A key without a value is reported as a failed read and leaves *out unwritten. The
        // value-text check relies on this to get "?" for a setting that was not stored.
        if (it == v.end()) return 0;
        *out = it->second;
        return 1;
    };
    c.set_value = [](void* ctx, const DeduzoRuntimeUiItem* item, int32_t value) {
        Host* h = static_cast<Host*>(ctx);
        if (h->refuse_set) return 0;
        h->values[key_of(item)] = value;
        return 1;
    };
    c.activate = [](void* ctx, const DeduzoRuntimeUiItem* item) {
        static_cast<Host*>(ctx)->actions.push_back(key_of(item));
        return 1;
    };
    c.is_enabled = [](void* ctx, const DeduzoRuntimeUiItem* item) {
        // The map's operator[] inserts false for a key it has not seen, so asking about an
        // unlisted item makes an entry but still answers 1.
        return static_cast<Host*>(ctx)->disabled[key_of(item)] ? 0 : 1;
    };
    c.on_changed = [](void* ctx) { ++static_cast<Host*>(ctx)->changes; };
    c.on_visibility = [](void* ctx, int open) { static_cast<Host*>(ctx)->visibility.push_back(open); };
    c.platform = "psx";
    return c;
}

// Owns one menu and destroys it at the end of the scope. The conversion operator lets it be passed
// straight to the C functions.
struct Menu {
    DeduzoRuntimeUi* ui;
    explicit Menu(const DeduzoRuntimeUiConfig& c) : ui(deduzo_runtime_ui_create(&c)) {}
    // Takes over a menu that is already built, which is how the standard-menu tests hold the
    // result of deduzo_runtime_ui_create_standard. The caller must not destroy that pointer as
    // well.
    explicit Menu(DeduzoRuntimeUi* built) : ui(built) {}
    // A copy would hold the same pointer and destroy the menu a second time.
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    ~Menu() { deduzo_runtime_ui_destroy(ui); }
    operator DeduzoRuntimeUi*() const { return ui; }
};

// Sends a key going down. The return value tells whether the menu consumed it. A release needs
// deduzo_runtime_ui_handle_input itself with 0 as the third argument.
int press(DeduzoRuntimeUi* ui, uint32_t kind, int repeat = 0) { return deduzo_runtime_ui_handle_input(ui, kind, 1, repeat); }

// The page's rows as "item key" or "[folder]".
std::vector<std::string> page(DeduzoRuntimeUi* ui)
{
    std::vector<std::string> rows;
    for (uint64_t r = 0; r < deduzo_runtime_ui_page_entry_count(ui); ++r) {
        char name[200];
        const DeduzoRuntimeUiItem* item = deduzo_runtime_ui_page_entry(ui, r, name, sizeof name);
        // A null item marks a folder row, whose name has been written to the buffer. The brackets
        // keep a folder apart from an item whose key has the same letters.
        rows.push_back(item ? key_of(item) : "[" + std::string(name) + "]");
    }
    return rows;
}

// Reads the section labels off the view. It changes the menu's state: the view lists sections only
// after the current one is left, so a caller must enter a section again before it looks at a page.
std::vector<std::string> sections(DeduzoRuntimeUi* ui)
{
    std::vector<std::string> out;
    deduzo_runtime_ui_leave_section(ui);
    for (uint64_t i = 0; i < deduzo_runtime_ui_view_row_count(ui); ++i) {
        DeduzoRuntimeUiViewRow row;
        EXPECT_TRUE(deduzo_runtime_ui_view_row(ui, i, &row));
        out.push_back(row.label);
    }
    return out;
}

// One drawn frame of a small buffer: what counts the status down.
void draw_frames(DeduzoRuntimeUi* ui, int frames)
{
    static uint32_t buf[32 * 32];
    for (int i = 0; i < frames; ++i) deduzo_runtime_ui_render_argb8888(ui, buf, 32, 32, 32 * 4);
}

// Covers how paths become sections and folders: sections stand in order of first appearance, a
// folder gives one row however many items it holds, and "Display2" must not be taken for part of
// "Display" because of the shared prefix.
TEST(RuntimeUi, SectionsAndFolderRowsFollowTheItemPaths)
{
    const DeduzoRuntimeUiItem items[] = {
        {"plain", nullptr, "Plain", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"d.a", "Display", "A", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"d.adv1", "Display/Advanced", "Adv 1", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"bad1", "/x", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"bad2", "a//b", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"bad3", "a/", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"d2", "Display2", "Other", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"d.b", "Display", "B", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"d.adv2", "Display/Advanced", "Adv 2", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"d.deep", "Display/Advanced/Deep", "Deep", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
    };
    Host host;
    Menu ui(config_for(host, items, std::size(items)));
    ASSERT_TRUE(ui.ui);
    EXPECT_EQ(sections(ui), (std::vector<std::string>{"Settings", "Display", "Display2"}))
        << "a null section is \"Settings\"; bad paths make no section";

    deduzo_runtime_ui_enter_section(ui, 1);
    EXPECT_EQ(page(ui), (std::vector<std::string>{"d.a", "[Advanced]", "d.b"}))
        << "one folder row where its first item stands, no Display2 items";
    // Row 1 is [Advanced], between d.a at 0 and d.b at 2. The index counts page rows, folders
    // included, and not items of the table.
    ASSERT_TRUE(deduzo_runtime_ui_enter_folder(ui, 1));
    EXPECT_EQ(page(ui), (std::vector<std::string>{"d.adv1", "d.adv2", "[Deep]"}));
    char title[64];
    deduzo_runtime_ui_page_title(ui, title, sizeof title);
    EXPECT_STREQ(title, "Display > Advanced");
    EXPECT_FALSE(deduzo_runtime_ui_enter_folder(ui, 0)) << "an item row is no folder";
    ASSERT_TRUE(deduzo_runtime_ui_enter_folder(ui, 2));
    EXPECT_EQ(page(ui), (std::vector<std::string>{"d.deep"}));
    // back twice returns to the folder row each was entered from
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 1);
    // Entering the section selects row 0, so one step down reaches the folder at row 1. That is
    // the row the first back must select again.
    press(ui, DEDUZO_RUI_IN_DOWN);
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    EXPECT_EQ(page(ui).front(), "d.adv1");
    press(ui, DEDUZO_RUI_IN_BACK);
    EXPECT_EQ(deduzo_runtime_ui_view_selected_row(ui), 1u);
    // The second back leaves the section. Its list has three rows and Display, index 1, is still
    // selected; from there a third back closes the menu.
    press(ui, DEDUZO_RUI_IN_BACK);
    EXPECT_EQ(deduzo_runtime_ui_view_row_count(ui), 3u) << "at the section list";
    EXPECT_EQ(deduzo_runtime_ui_view_selected_row(ui), 1u) << "the section stays selected";
    press(ui, DEDUZO_RUI_IN_BACK);
    EXPECT_FALSE(deduzo_runtime_ui_is_open(ui));
    // One opening and one closing. The section and folder calls made earlier, before the menu was
    // opened, reported no visibility change.
    EXPECT_EQ(host.visibility, (std::vector<int>{1, 0}));

    // no item has a valid path: a menu with no section still builds
    const DeduzoRuntimeUiItem none[] = {{"x", "/x", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1}};
    Menu empty(config_for(host, none, 1));
    EXPECT_EQ(deduzo_runtime_ui_view_row_count(empty), 0u);
    EXPECT_EQ(press(empty, DEDUZO_RUI_IN_TOGGLE), 1);
    // With zero rows there is nothing to wrap to, yet an open menu still consumes the key.
    EXPECT_EQ(press(empty, DEDUZO_RUI_IN_DOWN), 1);
    EXPECT_EQ(deduzo_runtime_ui_create(nullptr), nullptr);
}

// The page has three rows, and T adds a second section that is used below to test the same wrap in
// the section list.
TEST(RuntimeUi, NavigationWrapsAndSkipsDisabledRowsOnlyWhenAsked)
{
    const DeduzoRuntimeUiItem items[] = {
        {"a", "S", "A", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"b", "S", "B", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"c", "S", "C", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"t", "T", "T", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
    };
    struct Case {
        uint8_t skip;
        std::vector<std::string> off;
        // The input is sent three times, not just first, so rows holds four entries: the selection
        // on entry and one after each press. With "a" off and skipping on, entry lands on 1; up
        // passes disabled row 0 and wraps to 2, then goes to 1, then to 2 again.
        uint32_t first_press;
        std::vector<uint64_t> rows; // selection on entering, then after each press
    } cases[] = {
        {0, {}, DEDUZO_RUI_IN_UP, {0, 2, 1, 0}},      // up from 0 wraps to the last row
        {0, {}, DEDUZO_RUI_IN_DOWN, {0, 1, 2, 0}},    // down from the last wraps to 0
        {0, {"b"}, DEDUZO_RUI_IN_DOWN, {0, 1, 2, 0}}, // disabled rows can be selected
        {1, {"b"}, DEDUZO_RUI_IN_DOWN, {0, 2, 0, 2}}, // ... unless skipped
        {1, {"a"}, DEDUZO_RUI_IN_UP, {1, 2, 1, 2}},   // the first row skips too
        {1, {"a", "b", "c"}, DEDUZO_RUI_IN_DOWN, {0, 0, 0, 0}}, // nowhere to go: stays
    };
    for (const Case& c : cases) {
        Host host;
        for (const std::string& k : c.off) host.disabled[k] = true;
        DeduzoRuntimeUiConfig cfg = config_for(host, items, std::size(items));
        // Without this flag a disabled row can be selected but not changed; with it, movement and
        // the selection on entry pass over the row.
        cfg.skip_disabled = c.skip;
        Menu ui(cfg);
        press(ui, DEDUZO_RUI_IN_TOGGLE);
        press(ui, DEDUZO_RUI_IN_ACCEPT);
        std::vector<uint64_t> seen{deduzo_runtime_ui_view_selected_row(ui)};
        for (int i = 0; i < 3; ++i) {
            press(ui, c.first_press);
            seen.push_back(deduzo_runtime_ui_view_selected_row(ui));
        }
        EXPECT_EQ(seen, c.rows) << "skip " << int(c.skip) << " first press " << c.first_press;
    }
    // the same wrap among sections
    Host host;
    // There are two sections, S and T, so up from 0 wraps to 1 and down from 1 wraps back to 0.
    Menu ui(config_for(host, items, std::size(items)));
    press(ui, DEDUZO_RUI_IN_TOGGLE);
    press(ui, DEDUZO_RUI_IN_UP);
    EXPECT_EQ(deduzo_runtime_ui_view_selected_row(ui), 1u);
    press(ui, DEDUZO_RUI_IN_DOWN);
    EXPECT_EQ(deduzo_runtime_ui_view_selected_row(ui), 0u);
    // a disabled item ignores left, right and accept
    host.disabled["a"] = true;
    host.values["a"] = 0;
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    press(ui, DEDUZO_RUI_IN_RIGHT);
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    EXPECT_EQ(host.values["a"], 0);
}

// Checks both limits at their edge: depth with nine nested one-letter folders, and length with
// paths of 191 and 192 characters. The section name and the slash after it do not count towards
// the length.
TEST(RuntimeUi, FoldersStopAtEightLevelsAnd191Characters)
{
    // nine levels of one-letter folders
    std::string deep = "S";
    for (char c = 'a'; c <= 'i'; ++c) deep += std::string("/") + c;
    // a path of 191 characters below the section, and one of 192
    const std::string n95(95, 'x'), n96(96, 'y');
    const std::string fits = "L/" + n95 + "/" + n95; // 95 + 1 + 95 = 191
    const std::string over = "M/" + n95 + "/" + n96; // 192
    const DeduzoRuntimeUiItem items[] = {
        {"deep", "", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"fits", "", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"over", "", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
    };
    // The table is constant, so it is copied before the section pointers are filled in. They point
    // into deep, fits and over, which must not be changed or go out of scope while the menu is in
    // use.
    DeduzoRuntimeUiItem with_paths[3];
    std::copy(std::begin(items), std::end(items), with_paths);
    with_paths[0].section = deep.c_str();
    with_paths[1].section = fits.c_str();
    with_paths[2].section = over.c_str();
    Host host;
    Menu ui(config_for(host, with_paths, 3));
    press(ui, DEDUZO_RUI_IN_TOGGLE);
    press(ui, DEDUZO_RUI_IN_ACCEPT); // S
    // Each pass enters row 0, the one folder on the page, until a call is refused. Eight calls
    // take the menu from a down to h, whose page shows [i].
    int entered = 0;
    while (deduzo_runtime_ui_enter_folder(ui, 0)) ++entered;
    EXPECT_EQ(entered, 8) << "the ninth nested folder is refused";
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    EXPECT_EQ(page(ui), (std::vector<std::string>{"[i]"})) << "accept on it does not enter either";

    // Goes straight from eight folders deep in S to another section. Entering a section starts at
    // its top, so the depth reached in S does not count against L.
    deduzo_runtime_ui_enter_section(ui, 1); // L
    EXPECT_TRUE(deduzo_runtime_ui_enter_folder(ui, 0));
    EXPECT_TRUE(deduzo_runtime_ui_enter_folder(ui, 0)) << "191 characters fit";
    EXPECT_EQ(page(ui), (std::vector<std::string>{"fits"}));
    deduzo_runtime_ui_enter_section(ui, 2); // M
    // The first folder is 95 characters and fits. The second would make the path 95 + 1 + 96 =
    // 192, so the call fails and the page stays where it was, still listing that folder.
    EXPECT_TRUE(deduzo_runtime_ui_enter_folder(ui, 0));
    EXPECT_FALSE(deduzo_runtime_ui_enter_folder(ui, 0)) << "192 are refused, not cut";
    EXPECT_EQ(page(ui), (std::vector<std::string>{"[" + n96 + "]"}));
}

// Each case stores a start value, sends one input and checks both the stored result and whether a
// change was reported. The two choice items differ in how a value finds its label: "ch" counts
// from min, while "cv" looks the value up in its own table.
TEST(RuntimeUi, ValueChangesByKind)
{
    const char* const labels[] = {"Lo", "Mid", "Hi"};
    const int32_t values[] = {10, 20, 30};
    const DeduzoRuntimeUiItem items[] = {
        {"int", "S", "", nullptr, DEDUZO_RUI_INTEGER, 0, 10, 0},         // step 0 moves by 1
        {"big", "S", "", nullptr, DEDUZO_RUI_INTEGER, 0, 10, 4},
        {"odd", "S", "", nullptr, 99, 0, 3, 1},                          // unknown kinds are integers
        {"ch", "S", "", nullptr, DEDUZO_RUI_CHOICE, 1, 3, 1, labels},    // by index from min
        {"cv", "S", "", nullptr, DEDUZO_RUI_CHOICE, 0, 2, 1, labels, 3, values},
        {"tg", "S", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
    };
    // want is the value in the host afterwards, and saved tells whether on_changed must have run.
    // For "big" with step 4, 8 to the right would be 12 and stops at 10, and 2 to the left would
    // be -2 and stops at 0. For "cv", 30 to the right wraps to 10, the first entry of the table.
    struct Case {
        const char* key;
        int32_t start;
        uint32_t input;
        int repeat;
        int32_t want;
        bool saved;
    } cases[] = {
        {"int", 5, DEDUZO_RUI_IN_RIGHT, 0, 6, true},
        {"int", 10, DEDUZO_RUI_IN_RIGHT, 0, 10, false}, // at max: unchanged, no status
        {"int", 0, DEDUZO_RUI_IN_LEFT, 1, 0, false},
        {"big", 8, DEDUZO_RUI_IN_RIGHT, 0, 10, true},   // clamped, not wrapped
        {"big", 2, DEDUZO_RUI_IN_LEFT, 1, 0, true},     // a held key keeps changing integers
        {"big", -7, DEDUZO_RUI_IN_RIGHT, 0, 0, true},   // clamped to min first
        {"odd", 3, DEDUZO_RUI_IN_ACCEPT, 0, 3, false},
        {"ch", 3, DEDUZO_RUI_IN_RIGHT, 0, 1, true},     // wraps both ways
        {"ch", 1, DEDUZO_RUI_IN_LEFT, 1, 3, true},
        {"cv", 30, DEDUZO_RUI_IN_RIGHT, 0, 10, true},
        {"cv", 10, DEDUZO_RUI_IN_LEFT, 0, 30, true},
        {"cv", 17, DEDUZO_RUI_IN_RIGHT, 0, 20, true},   // not among the values: entry 1 ...
        {"cv", 17, DEDUZO_RUI_IN_LEFT, 0, 30, true},    // ... or the last
        {"tg", 0, DEDUZO_RUI_IN_LEFT, 0, 1, true},      // left, right and accept all flip
        {"tg", 1, DEDUZO_RUI_IN_ACCEPT, 0, 0, true},
        {"tg", 0, DEDUZO_RUI_IN_RIGHT, 1, 0, false},    // a held key never flips it
    };
    for (const Case& c : cases) {
        // A fresh host for each case keeps the change count at 0 or 1 and leaves no values behind
        // from the case before.
        Host host;
        host.values[c.key] = c.start;
        Menu ui(config_for(host, items, std::size(items)));
        press(ui, DEDUZO_RUI_IN_TOGGLE);
        press(ui, DEDUZO_RUI_IN_ACCEPT);
        // Walks down until the wanted item is selected. No name is needed, so the buffer is null
        // with size 0. The key must be on the page: movement wraps, and a missing key would keep
        // this loop going for ever.
        while (key_of(deduzo_runtime_ui_page_entry(ui, deduzo_runtime_ui_view_selected_row(ui), nullptr, 0)) != c.key)
            press(ui, DEDUZO_RUI_IN_DOWN);
        press(ui, c.input, c.repeat);
        EXPECT_EQ(host.values[c.key], c.want) << c.key << " from " << c.start << " input " << c.input;
        EXPECT_EQ(host.changes, c.saved ? 1 : 0) << c.key << " from " << c.start;
    }
    // value texts
    Host host;
    // "big" has no value, so reading it fails and shows "?". For "cv", 25 is not in its table and
    // shows "?" too. For "ch", 2 minus min 1 is index 1, "Mid".
    host.values = {{"ch", 2}, {"cv", 25}, {"tg", 1}, {"int", 7}};
    Menu ui(config_for(host, items, std::size(items)));
    const std::map<std::string, std::string> want = {{"int", "7"}, {"big", "?"}, {"ch", "Mid"}, {"cv", "?"}, {"tg", "On"}};
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0);
    for (uint64_t r = 0; r < deduzo_runtime_ui_view_row_count(ui); ++r) {
        DeduzoRuntimeUiViewRow row;
        ASSERT_TRUE(deduzo_runtime_ui_view_row(ui, r, &row));
        if (want.count(key_of(row.item))) EXPECT_EQ(row.value, want.at(key_of(row.item))) << key_of(row.item);
    }
    // a refused store changes nothing and shows nothing
    host.refuse_set = true;
    // The selection is still on "int" at row 0, where right would store 8. The host refuses, so
    // the value stays 7 and on_changed must not run.
    press(ui, DEDUZO_RUI_IN_RIGHT);
    EXPECT_EQ(host.values["int"], 7);
    EXPECT_EQ(host.changes, 0);
}

// Actions and folders respond to a fresh accept alone, so a key held a little too long cannot run
// an action twice or fall through into a folder.
TEST(RuntimeUi, ActionsRunOnAPressNeverOnARepeat)
{
    const DeduzoRuntimeUiItem items[] = {
        {"act", "S", "", nullptr, DEDUZO_RUI_ACTION},
        {"[f]", "S/F", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
    };
    Host host;
    Menu ui(config_for(host, items, std::size(items)));
    press(ui, DEDUZO_RUI_IN_TOGGLE);
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    press(ui, DEDUZO_RUI_IN_ACCEPT, 1);
    press(ui, DEDUZO_RUI_IN_RIGHT);
    EXPECT_TRUE(host.actions.empty()) << "a repeat and right do not act";
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    EXPECT_EQ(host.actions, (std::vector<std::string>{"act"}));
    press(ui, DEDUZO_RUI_IN_DOWN);
    press(ui, DEDUZO_RUI_IN_ACCEPT, 1);
    press(ui, DEDUZO_RUI_IN_RIGHT);
    // The section page has two rows and the folder page has one, so the size tells whether the
    // folder was entered.
    EXPECT_EQ(page(ui).size(), 2u) << "a repeat and right do not enter a folder";
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    // This "[f]" is the key of the item inside the folder. The folder's own row would read "[F]".
    EXPECT_EQ(page(ui), (std::vector<std::string>{"[f]"}));
}

// The return value tells the caller whether to keep the key from the game. A closed menu takes
// nothing but a fresh toggle press, while an open one consumes releases and repeats as well, even
// when they do nothing.
TEST(RuntimeUi, InputsWhileClosedAreNotConsumedButTheToggle)
{
    const DeduzoRuntimeUiItem items[] = {{"a", "S", "", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1}};
    Host host;
    Menu ui(config_for(host, items, 1));
    // None of these kinds may open the menu either, or the later ones in the loop would be
    // consumed.
    for (uint32_t k = DEDUZO_RUI_IN_BACK; k <= 7; ++k) EXPECT_EQ(press(ui, k), 0) << k;
    EXPECT_EQ(deduzo_runtime_ui_handle_input(ui, DEDUZO_RUI_IN_TOGGLE, 0, 0), 0) << "a release";
    EXPECT_EQ(press(ui, DEDUZO_RUI_IN_TOGGLE, 1), 0) << "a repeat";
    EXPECT_EQ(press(ui, DEDUZO_RUI_IN_TOGGLE), 1);
    EXPECT_TRUE(deduzo_runtime_ui_is_open(ui));
    for (uint32_t k = DEDUZO_RUI_IN_UP; k <= 9; ++k) EXPECT_EQ(press(ui, k), 1) << k;
    EXPECT_EQ(deduzo_runtime_ui_handle_input(ui, DEDUZO_RUI_IN_TOGGLE, 0, 0), 1);
    EXPECT_EQ(press(ui, DEDUZO_RUI_IN_TOGGLE, 1), 1);
    EXPECT_TRUE(deduzo_runtime_ui_is_open(ui)) << "a repeated toggle does not close";
    EXPECT_EQ(press(ui, DEDUZO_RUI_IN_TOGGLE), 1);
    EXPECT_FALSE(deduzo_runtime_ui_is_open(ui));
    // Exactly one opening and one closing: the releases and repeats in between reported nothing.
    EXPECT_EQ(host.visibility, (std::vector<int>{1, 0}));
    // destroying an open menu reports its closing
    press(ui, DEDUZO_RUI_IN_TOGGLE);
    // Destroyed by hand so that the report can be checked inside the test. The pointer is cleared
    // after it, or the destructor of Menu would destroy the same menu again.
    deduzo_runtime_ui_destroy(ui.ui);
    ui.ui = nullptr;
    EXPECT_EQ(host.visibility, (std::vector<int>{1, 0, 1, 0}));
}

// The base config has the callbacks but no items of its own; the feature mask and any extras
// supply them.
DeduzoRuntimeUiStandardConfig standard_for(Host& host, uint64_t features)
{
    DeduzoRuntimeUiStandardConfig c{};
    c.base = config_for(host, nullptr, 0);
    c.features = features;
    return c;
}

// Lists the item keys section by section. The section is left first because the view's row count
// equals the number of sections only at the section list.
std::vector<std::string> keys_of(DeduzoRuntimeUi* ui)
{
    std::vector<std::string> keys;
    deduzo_runtime_ui_leave_section(ui);
    const uint64_t n = deduzo_runtime_ui_view_row_count(ui);
    for (uint64_t s = 0; s < n; ++s)
        for (uint64_t i = 0; i < deduzo_runtime_ui_section_item_count(ui, s); ++i)
            keys.push_back(key_of(deduzo_runtime_ui_section_item(ui, s, i)));
    return keys;
}

TEST(RuntimeUiStandard, TheMaskPicksItemsInCatalogueOrderWithTheExtrasAfter)
{
    const DeduzoRuntimeUiItem extras[] = {
        {"graphics.render_thread", "Graphics", "Render thread", nullptr, DEDUZO_RUI_TOGGLE, 0, 1, 1},
        {"media.disc", "Disc", "Selected disc", nullptr, DEDUZO_RUI_INTEGER, 1, 2, 1},
        {"media.insert", "Disc", "Insert disc and resume", nullptr, DEDUZO_RUI_ACTION},
    };
    Host host;
    // The mask has five bits set, 0, 12, 17, 18 and 20, and yields the five display and system
    // items below. The three extras follow them in the order of their table.
    DeduzoRuntimeUiStandardConfig c = standard_for(host, 0x161001);
    c.extra_items = extras;
    c.extra_count = 3;
    Menu ui(deduzo_runtime_ui_create_standard(&c));
    ASSERT_TRUE(ui.ui);
    EXPECT_EQ(sections(ui), (std::vector<std::string>{"Display", "System", "Graphics", "Disc"}));
    EXPECT_EQ(keys_of(ui), (std::vector<std::string>{"display.fullscreen", "system.resume", "system.pause_in_menu",
                                                     "system.return_to_launcher", "system.quit",
                                                     "graphics.render_thread", "media.disc", "media.insert"}));

    // the ranges the config sets, and the compacted view-mode choices
    c = standard_for(host, DEDUZO_RUI_STD_WINDOW_SCALE | DEDUZO_RUI_STD_STATE_SLOT | DEDUZO_RUI_STD_VIEW_MODE |
                               DEDUZO_RUI_STD_RESOLUTION_SCALE | DEDUZO_RUI_STD_MENU_LOOK | (1ull << 40));
    // The value is a bit mask: 4 has bit 2 set, which offers the mode with value 2. The list is
    // packed, so that mode stands at position 1 and choice_values maps the position back to 2.
    c.view_modes = 4;
    c.resolution_scale_max = 3;
    Menu ranges(deduzo_runtime_ui_create_standard(&c));
    ASSERT_TRUE(ranges.ui);
    std::map<std::string, const DeduzoRuntimeUiItem*> by_key;
    for (uint64_t s = 0; s < 3; ++s)
        for (uint64_t i = 0; i < deduzo_runtime_ui_section_item_count(ranges, s); ++i) {
            const DeduzoRuntimeUiItem* it = deduzo_runtime_ui_section_item(ranges, s, i);
            by_key[key_of(it)] = it;
        }
    // Four of the features add one item each and the menu look adds two, which makes six. The
    // lookups below need this check first, because operator[] on a missing key would give a null
    // pointer.
    ASSERT_EQ(by_key.size(), 6u) << "bit 0x80000 adds two items, bits above 21 none";
    EXPECT_EQ(by_key["display.window_scale"]->max, 8);
    EXPECT_EQ(by_key["system.state_slot"]->max, 10);
    EXPECT_EQ(by_key["graphics.resolution_scale"]->max, 3);
    EXPECT_EQ(by_key["display.menu_dim"]->step, 10);
    const DeduzoRuntimeUiItem* view = by_key["display.view_mode"];
    ASSERT_EQ(view->choice_count, 2u);
    EXPECT_STREQ(view->choices[1], "Adaptive");
    EXPECT_EQ(view->choice_values[1], 2);

    c = standard_for(host, DEDUZO_RUI_STD_VIEW_MODE);
    Menu native(deduzo_runtime_ui_create_standard(&c));
    ASSERT_TRUE(native.ui);
    // With no view modes in the mask one choice is still there, so the item does not end up with
    // an empty list.
    EXPECT_EQ(deduzo_runtime_ui_section_item(native, 0, 0)->choice_count, 1u);

    // A mask that selects nothing, with no extras, gives no menu at all. This differs from
    // deduzo_runtime_ui_create, which still builds a menu when none of its items has a valid
    // section.
    for (uint64_t empty : {0ull, 1ull << 22}) {
        c = standard_for(host, empty);
        EXPECT_EQ(deduzo_runtime_ui_create_standard(&c), nullptr) << empty;
    }
    EXPECT_EQ(deduzo_runtime_ui_create_standard(nullptr), nullptr);
}

// The System page of a standard menu, with the row of a key selected.
void select(DeduzoRuntimeUi* ui, const char* key)
{
    deduzo_runtime_ui_open(ui);
    deduzo_runtime_ui_enter_section(ui, 0);
    // Stops after ten steps even if the key is not on the page, so a wrong key shows up as a
    // failed check and not as a hang.
    for (int i = 0; i < 10 && key_of(deduzo_runtime_ui_page_entry(ui, deduzo_runtime_ui_view_selected_row(ui),
                                                                   nullptr, 0)) != key;
         ++i)
        press(ui, DEDUZO_RUI_IN_DOWN);
}

// The first accept on quit or the launcher only arms it and starts the status window; a second
// accept on the same row runs it while the window lasts. Drawn frames measure the window, so the
// test draws them and does not wait for real time.
TEST(RuntimeUiStandard, QuitAndTheLauncherNeedASecondPressWithinTheStatusWindow)
{
    Host host;
    DeduzoRuntimeUiStandardConfig c =
        standard_for(host, DEDUZO_RUI_STD_RESET | DEDUZO_RUI_STD_RETURN_TO_LAUNCHER | DEDUZO_RUI_STD_QUIT);
    Menu ui(deduzo_runtime_ui_create_standard(&c));
    ASSERT_TRUE(ui.ui);
    select(ui, "system.reset");
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    EXPECT_EQ(host.actions, (std::vector<std::string>{"system.reset"})) << "reset runs on the first press";

    // The cases at 179 and 180 frames mark the two sides of the limit. After 180 the second press
    // counts as a first one, and nothing runs.
    struct Case {
        const char* first;
        int frames_between; // drawn frames between the presses
        const char* second;
        std::vector<std::string> want;
    } cases[] = {
        {"system.quit", 0, "system.quit", {"system.quit"}},
        {"system.quit", 179, "system.quit", {"system.quit"}},
        {"system.quit", 180, "system.quit", {}}, // the window has closed: armed again
        {"system.return_to_launcher", 10, "system.quit", {}}, // another action re-arms for itself
        {"system.return_to_launcher", 10, "system.return_to_launcher", {"system.return_to_launcher"}},
    };
    for (const Case& k : cases) {
        host.actions.clear();
        // Some cases end with an action still armed, as the one with 180 frames does. Closing
        // drops it, so it cannot confirm the first press of the next case.
        deduzo_runtime_ui_close(ui);
        select(ui, k.first);
        press(ui, DEDUZO_RUI_IN_ACCEPT);
        EXPECT_TRUE(host.actions.empty()) << k.first << ": nothing runs on the first press";
        draw_frames(ui, k.frames_between);
        // The selection moves only when the second action is another one. Otherwise the drawn
        // frames are all that happens between the two presses.
        if (std::string(k.second) != k.first) select(ui, k.second);
        press(ui, DEDUZO_RUI_IN_ACCEPT);
        EXPECT_EQ(host.actions, k.want) << k.first << " then " << k.second << " after " << k.frames_between;
    }
    // closing drops a pending press
    host.actions.clear();
    deduzo_runtime_ui_close(ui);
    select(ui, "system.quit");
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    // No frame is drawn between the two presses, so the window cannot have run out. Only the
    // closing can have dropped the first press.
    deduzo_runtime_ui_close(ui);
    select(ui, "system.quit");
    press(ui, DEDUZO_RUI_IN_ACCEPT);
    EXPECT_TRUE(host.actions.empty());
}

} // namespace
