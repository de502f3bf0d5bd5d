// The runtime-UI menu model: a renderer-independent settings-style menu
// drawn over the running game. A host describes a flat list of items (key,
// section path such as "Display/Advanced", label, help, kind, range or
// choices); the model groups them into sections and folders and keeps the
// open state, the selection, a folder stack, a status line, a two-press
// confirmation and a toast. It never stores a setting: every read and write
// goes through the host's callbacks. One thread at a time per model; every
// function accepts a null model and then does nothing.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DEDUZO_RUI_TOGGLE = 0,
    DEDUZO_RUI_INTEGER = 1, // also any unknown kind
    DEDUZO_RUI_CHOICE = 2,
    DEDUZO_RUI_ACTION = 3,
    DEDUZO_RUI_TEXT = 4,
};

// Inputs of deduzo_runtime_ui_handle_input.
enum {
    DEDUZO_RUI_IN_TOGGLE = 0, // open or close
    DEDUZO_RUI_IN_BACK = 1,
    DEDUZO_RUI_IN_UP = 2,
    DEDUZO_RUI_IN_DOWN = 3,
    DEDUZO_RUI_IN_LEFT = 4,
    DEDUZO_RUI_IN_RIGHT = 5,
    DEDUZO_RUI_IN_ACCEPT = 6,
};

// One menu item; the model keeps a pointer to the host's array.
typedef struct DeduzoRuntimeUiItem {
    const char* key;     // "display.fullscreen": what the callbacks dispatch on
    const char* section; // "Display", "Display/Advanced"; null or "" = "Settings"
    const char* label;
    const char* help;
    int32_t kind;
    int32_t min, max, step;
    const char* const* choices; // labels of a choice item
    uint64_t choice_count;      // 0: max - min + 1
    const int32_t* choice_values; // parallel to choices; null: min + index
} DeduzoRuntimeUiItem;

typedef struct DeduzoRuntimeUiConfig {
    const char* title;    // null draws as "Settings"
    const char* subtitle; // the host may rewrite the buffer while the menu lives
    const DeduzoRuntimeUiItem* items;
    uint64_t item_count;
    void* ctx; // first argument of every callback
    int (*get_value)(void* ctx, const DeduzoRuntimeUiItem* item, int32_t* out);
    int (*set_value)(void* ctx, const DeduzoRuntimeUiItem* item, int32_t value);
    int (*activate)(void* ctx, const DeduzoRuntimeUiItem* item); // non-zero: done
    int (*is_enabled)(void* ctx, const DeduzoRuntimeUiItem* item); // null: all enabled
    void (*on_changed)(void* ctx);
    void (*on_visibility)(void* ctx, int open);
    int (*get_text)(void* ctx, const DeduzoRuntimeUiItem* item, char* buffer, size_t size);
    int (*set_text)(void* ctx, const DeduzoRuntimeUiItem* item, const char* text);
    const char* platform; // "psx": picks the renderers' palette
    const char* accept_hint;
    const char* back_hint;
    uint32_t layout_flags; // bit 0: the large touch layout
    uint8_t skip_disabled; // bit 0: navigation skips refused items
} DeduzoRuntimeUiConfig;

typedef struct DeduzoRuntimeUiViewRow {
    const DeduzoRuntimeUiItem* item; // null for section and folder rows
    char label[96];
    char value[96];
    int32_t enabled;
} DeduzoRuntimeUiViewRow;

typedef struct DeduzoRuntimeUi DeduzoRuntimeUi;

// Null for a missing config, no items or no memory.
DeduzoRuntimeUi* deduzo_runtime_ui_create(const DeduzoRuntimeUiConfig* config);
// An open menu reports its closing first.
void deduzo_runtime_ui_destroy(DeduzoRuntimeUi* ui);

int deduzo_runtime_ui_is_open(const DeduzoRuntimeUi* ui);
void deduzo_runtime_ui_open(DeduzoRuntimeUi* ui);
void deduzo_runtime_ui_close(DeduzoRuntimeUi* ui);
// 1 when the input was consumed: every input while open, only the toggle
// while closed.
int deduzo_runtime_ui_handle_input(DeduzoRuntimeUi* ui, uint32_t kind, int pressed, int repeat);
// Changes the selected row: only the sign of delta counts.
void deduzo_runtime_ui_adjust_current(DeduzoRuntimeUi* ui, int32_t delta, int activate, int repeat);

void deduzo_runtime_ui_enter_section(DeduzoRuntimeUi* ui, uint64_t index);
int deduzo_runtime_ui_open_section(DeduzoRuntimeUi* ui, const char* name);
void deduzo_runtime_ui_leave_section(DeduzoRuntimeUi* ui);
int deduzo_runtime_ui_enter_folder(DeduzoRuntimeUi* ui, uint64_t row);
int deduzo_runtime_ui_leave_folder(DeduzoRuntimeUi* ui);

// Rows of the current page; a folder row gives null and its name.
uint64_t deduzo_runtime_ui_page_entry_count(const DeduzoRuntimeUi* ui);
const DeduzoRuntimeUiItem* deduzo_runtime_ui_page_entry(const DeduzoRuntimeUi* ui, uint64_t row, char* name,
                                                        size_t size);
// "Display > Advanced"
void deduzo_runtime_ui_page_title(const DeduzoRuntimeUi* ui, char* buffer, size_t size);

int deduzo_runtime_ui_item_enabled(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item);
int deduzo_runtime_ui_current_value(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, int32_t* out);
void deduzo_runtime_ui_current_text(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, char* buffer,
                                    size_t size);
int deduzo_runtime_ui_commit_text(DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, const char* text);
int deduzo_runtime_ui_wants_text_input(const DeduzoRuntimeUi* ui);
// Shown for 180 drawn frames (none for an empty text); drops a pending
// confirmation.
void deduzo_runtime_ui_set_status(DeduzoRuntimeUi* ui, const char* text);
// 1 on the second call for the same key while the first one's status shows.
int deduzo_runtime_ui_confirm(DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, const char* text);
void deduzo_runtime_ui_set_toast(DeduzoRuntimeUi* ui, const char* title, const char* body);
int deduzo_runtime_ui_toast_visible(const DeduzoRuntimeUi* ui);
// Each clamped to 0..1.
void deduzo_runtime_ui_set_backdrop(DeduzoRuntimeUi* ui, float dim, float opacity);

// The rows a renderer shows: the sections at the list, the page inside one.
uint64_t deduzo_runtime_ui_view_row_count(const DeduzoRuntimeUi* ui);
uint64_t deduzo_runtime_ui_view_selected_row(const DeduzoRuntimeUi* ui);
int deduzo_runtime_ui_view_row(const DeduzoRuntimeUi* ui, uint64_t index, DeduzoRuntimeUiViewRow* out);
// Items whose section is exactly the section's text (not in its folders).
uint64_t deduzo_runtime_ui_section_item_count(const DeduzoRuntimeUi* ui, uint64_t section);
const DeduzoRuntimeUiItem* deduzo_runtime_ui_section_item(const DeduzoRuntimeUi* ui, uint64_t section, uint64_t n);

#ifdef __cplusplus
}
#endif
