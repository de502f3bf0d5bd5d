// The runtime-UI menu model (see runtime_ui.h).
#include "host/menu/runtime_ui_state.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Turns a flat item array into pages computed on demand: no row list is cached, and a lookup
// compares item paths with the selected section and open folder. Inputs lead from
// deduzo_runtime_ui_handle_input to selection moves, folder steps or adjust_item, which reads and
// writes through the host's callbacks. Status and confirmation are linked, since a pending item
// counts only while status frames remain. The config is copied shallowly, so the host's items and
// strings have to outlive the model.
const char kDefaultSection[] = "Settings";

void copy_text(char* dst, size_t cap, const char* src)
{
    if (!dst || !cap) return;
    // Stops one short of cap to leave room for the zero: "Saved" into 4 bytes becomes "Sav". A
    // null source gives an empty string.
    size_t n = 0;
    if (src)
        while (src[n] && n + 1 < cap) {
            dst[n] = src[n];
            ++n;
        }
    dst[n] = 0;
}

bool same_text(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }

const char* item_path(const DeduzoRuntimeUiItem* item)
{
    return item->section && *item->section ? item->section : kDefaultSection;
}

// Not "/x", "a//b" or "a/".
bool valid_path(const char* p)
{
    if (!*p || *p == '/') return false;
    for (const char* c = p; *c; ++c)
        if (*c == '/' && (c[1] == '/' || c[1] == 0)) return false;
    return true;
}

// Length up to the first slash or the end: 7 for "Display/Advanced".
size_t first_component(const char* p)
{
    size_t n = 0;
    while (p[n] && p[n] != '/') ++n;
    return n;
}

enum Relation { kNone, kItemRow, kFolderRow };

// Where an item stands on the current page: its row, a folder row named
// by the next component below the page, or nowhere.
Relation relation(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, const char** name, size_t* len)
{
    // With section "Display" and folder "Advanced", the path "Display/Advanced/Color" shrinks to
    // "/Advanced/Color", then to "/Color", and yields a folder row named "Color" of length 5. The
    // name points into the item's path and has no zero of its own, hence the length. Callers must
    // check section_valid first, because sel_section is used as an index.
    const char* p = item_path(item);
    if (!valid_path(p)) return kNone;
    const char* section = ui->sections[ui->sel_section];
    const size_t sl = strlen(section);
    if (strncmp(p, section, sl) != 0) return kNone;
    p += sl;
    if (ui->folder[0]) {
        const size_t fl = strlen(ui->folder);
        if (*p != '/' || strncmp(p + 1, ui->folder, fl) != 0) return kNone;
        p += 1 + fl;
    }
    if (!*p) return kItemRow;
    if (*p != '/') return kNone; // a longer sibling ("Display2" beside "Display")
    *name = p + 1;
    *len = first_component(p + 1);
    return kFolderRow;
}

// Also false for a model without sections, where sel_section 0 is not below the count 0.
bool section_valid(const DeduzoRuntimeUi* ui) { return ui->sel_section < ui->section_count; }

bool enabled(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item)
{
    return !ui->cfg.is_enabled || ui->cfg.is_enabled(ui->cfg.ctx, item) != 0;
}

bool row_enabled(const DeduzoRuntimeUi* ui, size_t k)
{
    RuiRow r{};
    // Folder rows and rows past the end count as enabled; the host is asked about items only.
    return !rui_page_row(ui, k, &r) || !r.item || enabled(ui, r.item);
}

void select_first_row(DeduzoRuntimeUi* ui)
{
    // Row 0 remains selected when skipping is off or when the host refuses every row.
    ui->sel_row = 0;
    if (!(ui->cfg.skip_disabled & 1)) return;
    const size_t n = rui_page_rows(ui);
    for (size_t k = 0; k < n; ++k)
        if (row_enabled(ui, k)) {
            ui->sel_row = k;
            return;
        }
}

void reset_folders(DeduzoRuntimeUi* ui)
{
    ui->folder[0] = 0;
    ui->depth = 0;
}

void status_text(DeduzoRuntimeUi* ui, const char* text, uint32_t frames)
{
    copy_text(ui->status, sizeof ui->status, text);
    // The frame count doubles as the time limit of a confirmation, see confirmed(). An empty text
    // gets no frames, so clearing the status also ends that limit.
    ui->status_frames = ui->status[0] ? frames : 0;
    ui->status_fraction = 0;
}

void show_open(DeduzoRuntimeUi* ui)
{
    // Opening an open menu must not report visibility twice. The flag is set before the callback,
    // so a host that queries the model there sees it open.
    if (ui->open) return;
    ui->open = 1;
    if (ui->cfg.on_visibility) ui->cfg.on_visibility(ui->cfg.ctx, 1);
}

const char* confirm_text(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item)
{
    // The prompts are parallel to the config's item array and found by the item's position in it,
    // so an item from elsewhere has no prompt. Null means the action runs on the first press.
    if (!ui->confirms || item < ui->cfg.items || item >= ui->cfg.items + ui->cfg.item_count) return nullptr;
    return ui->confirms[item - ui->cfg.items];
}

bool confirmed(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item)
{
    // Matches by key, not by pointer, so another item record with the same key also confirms.
    return ui->pending && ui->status_frames > 0 && same_text(ui->pending->key, item->key);
}

int64_t choice_count(const DeduzoRuntimeUiItem* item)
{
    // Computed in 64 bits, as the full int32 range would overflow: min 0 and max 3 give 4, and a
    // max below min gives zero or less, which adjust_item rejects.
    if (item->choice_count) return item->choice_count > uint64_t(INT32_MAX) ? INT32_MAX : int64_t(item->choice_count);
    return int64_t(item->max) - int64_t(item->min) + 1;
}

// Brings an index into 0..n-1 even when negative, where % alone would stay negative: -1 of 4 gives
// -1 + 4 = 3. n must be positive.
int64_t wrap(int64_t v, int64_t n) { return ((v % n) + n) % n; }

void run_action(DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item)
{
    // A zero result leaves status and pending alone, so a prompt that the callback raised through
    // deduzo_runtime_ui_confirm survives for the next press.
    if (ui->cfg.activate(ui->cfg.ctx, item)) {
        status_text(ui, "Done", kRuiStatusShort);
        ui->pending = nullptr;
    }
}

void store(DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, int32_t current, int64_t next)
{
    // An unchanged value, such as a number already at its limit, causes no write, no "Saved" and
    // no change notice.
    if (next == current) return;
    if (!ui->cfg.set_value(ui->cfg.ctx, item, int32_t(next))) return;
    status_text(ui, "Saved", kRuiStatusShort);
    ui->pending = nullptr;
    // Notified last, once the host has accepted the value and the model's own state is settled.
    if (ui->cfg.on_changed) ui->cfg.on_changed(ui->cfg.ctx);
}

void adjust_item(DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, int32_t delta, int activate, int repeat)
{
    if (!enabled(ui, item)) return;
    if (item->kind == DEDUZO_RUI_ACTION) {
        // Left and right arrive with activate 0, so they cannot fire an action, and a held accept
        // button cannot confirm its own prompt.
        if (!activate || repeat || !ui->cfg.activate) return;
        const char* confirm = confirm_text(ui, item);
        if (confirm && !confirmed(ui, item)) {
            status_text(ui, confirm, kRuiStatusLong);
            ui->pending = item;
            return;
        }
        // Cleared before the run, so an action that fails needs a fresh prompt and second press.
        if (confirm) ui->pending = nullptr;
        run_action(ui, item);
        return;
    }
    if (item->kind == DEDUZO_RUI_TEXT) {
        if (!activate || repeat) return;
        // Only starts the edit, preloaded with the current text or empty if that can't be read.
        // The new text is stored later by deduzo_runtime_ui_commit_text.
        ui->edit[0] = 0;
        if (ui->cfg.get_text && !ui->cfg.get_text(ui->cfg.ctx, item, ui->edit, sizeof ui->edit)) ui->edit[0] = 0;
        ui->edit[sizeof ui->edit - 1] = 0;
        ui->text_edit = 1;
        return;
    }
    if (!ui->cfg.set_value || !ui->cfg.get_value) return;
    int32_t cur = 0;
    if (!ui->cfg.get_value(ui->cfg.ctx, item, &cur)) return;
    // A delta of 0 counts as a step forward.
    const int sign = delta < 0 ? -1 : 1;
    if (item->kind == DEDUZO_RUI_TOGGLE) {
        // Either direction flips the toggle, and any non-zero value becomes 0. Repeats are
        // dropped, or holding the button would keep flipping it.
        if (!repeat) store(ui, item, cur, cur == 0 ? 1 : 0);
    } else if (item->kind == DEDUZO_RUI_CHOICE) {
        const int64_t n = choice_count(item);
        if (n < 1) return;
        if (item->choice_values) {
            // A current value missing from the list is treated as index 0. With values 10, 20, 40
            // and 40 current, right gives wrap(3, 3) = 0, so 10.
            int64_t at = 0;
            for (int64_t i = 0; i < n; ++i)
                if (item->choice_values[i] == cur) {
                    at = i;
                    break;
                }
            store(ui, item, cur, item->choice_values[wrap(at + sign, n)]);
        } else {
            // Wraps relative to min: with min 1, three choices and 3 current, right gives index 3
            // - 1 + 1 = 3, wrapped to 0, so the value 1.
            store(ui, item, cur, int64_t(item->min) + wrap(int64_t(cur) - item->min + sign, n));
        }
    } else {
        const int64_t step = item->step < 1 ? 1 : item->step;
        // Stepping in 64 bits keeps values near the int32 limits from overflowing before the
        // clamp. Numbers stop at their ends instead of wrapping: 95 with step 10 and max 100 gives
        // 105, stored as 100.
        int64_t next = int64_t(cur) + sign * step;
        if (next < item->min) next = item->min;
        if (next > item->max) next = item->max;
        store(ui, item, cur, next);
    }
}

void move_selection(DeduzoRuntimeUi* ui, bool up)
{
    if (!ui->in_section) {
        const size_t n = ui->section_count;
        // Up adds n - 1 because the index is unsigned: from 0 of 3 it lands on 2. The test for n
        // == 0 avoids a modulo by zero.
        ui->sel_section = n == 0 ? 0 : up ? (ui->sel_section + n - 1) % n : (ui->sel_section + 1) % n;
        return;
    }
    if (!section_valid(ui)) return;
    const size_t n = rui_page_rows(ui);
    if (!n) return;
    const bool skip = ui->cfg.skip_disabled & 1;
    size_t r = ui->sel_row % n;
    // At most n tries, so a page whose rows are all refused ends the loop with the selection
    // unchanged.
    for (size_t tries = 0; tries < n; ++tries) {
        r = up ? (r + n - 1) % n : (r + 1) % n;
        if (!skip || row_enabled(ui, r)) {
            ui->sel_row = r;
            return;
        }
    }
}

} // namespace

// Finds row k by walking the items in array order and counting those visible on the page. Row
// numbers therefore hold only for the current section and folder. It does not look at in_section,
// so it also answers for the highlighted section while the list is showing. On false, *out is
// untouched.
bool rui_page_row(const DeduzoRuntimeUi* ui, size_t k, RuiRow* out)
{
    if (!ui || !section_valid(ui)) return false;
    size_t seen = 0;
    for (size_t j = 0; j < ui->cfg.item_count; ++j) {
        const DeduzoRuntimeUiItem* item = &ui->cfg.items[j];
        const char* name = nullptr;
        size_t len = 0;
        const Relation rel = relation(ui, item, &name, &len);
        if (rel == kNone) continue;
        if (rel == kFolderRow) {
            // one row per folder, where its first item stands
            bool earlier = false;
            // Sections "Display", "Display/Advanced", "Display", "Display/Advanced" make three
            // rows: item, folder "Advanced", item. The fourth item finds the second one's folder
            // and adds nothing.
            for (size_t i = 0; i < j && !earlier; ++i) {
                const char* other = nullptr;
                size_t other_len = 0;
                earlier = relation(ui, &ui->cfg.items[i], &other, &other_len) == kFolderRow && other_len == len &&
                          memcmp(other, name, len) == 0;
            }
            if (earlier) continue;
        }
        // Counted only after the duplicate check, so hidden items and repeated folders use up no
        // row number.
        if (seen++ == k) {
            *out = rel == kItemRow ? RuiRow{item, nullptr, 0} : RuiRow{nullptr, name, len};
            return true;
        }
    }
    return false;
}

size_t rui_page_rows(const DeduzoRuntimeUi* ui)
{
    size_t n = 0;
    RuiRow r{};
    while (rui_page_row(ui, n, &r)) ++n;
    return n;
}

void rui_value_text(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, char* buffer, size_t size)
{
    if (!buffer || !size) return;
    buffer[0] = 0;
    if (!ui || !item) return;
    if (item->kind == DEDUZO_RUI_ACTION) return copy_text(buffer, size, ">");
    if (item->kind == DEDUZO_RUI_TEXT) return deduzo_runtime_ui_current_text(ui, item, buffer, size);
    int32_t v = 0;
    // "?" stands for a value the host cannot supply, or below for a choice without a matching
    // entry.
    if (!ui->cfg.get_value || !ui->cfg.get_value(ui->cfg.ctx, item, &v)) return copy_text(buffer, size, "?");
    if (item->kind == DEDUZO_RUI_TOGGLE) return copy_text(buffer, size, v ? "On" : "Off");
    if (item->kind == DEDUZO_RUI_CHOICE && item->choices) {
        const int64_t n = choice_count(item);
        int64_t at = -1;
        if (v < item->min) {
        } else if (item->choice_values) {
            for (int64_t i = 0; i < n && at < 0; ++i)
                if (item->choice_values[i] == v) at = i;
        } else if (v >= item->min && int64_t(v) - item->min < n) {
            at = int64_t(v) - item->min;
        }
        // A matching choice whose label is null shows as empty, not as "?".
        return copy_text(buffer, size, at < 0 ? "?" : item->choices[at] ? item->choices[at] : "");
    }
    snprintf(buffer, size, "%d", int(v));
}

// Passes ownership to the model: deduzo_runtime_ui_destroy releases these with free(), so they
// must come from malloc or calloc, or be null. Call it once per model, since earlier pointers are
// overwritten without being freed. A confirms array needs one entry, possibly null, for each
// config item.
void rui_adopt_arrays(DeduzoRuntimeUi* ui, DeduzoRuntimeUiItem* items, const char** view_labels, int32_t* view_values,
                      const char** confirms)
{
    ui->owned_items = items;
    ui->owned_view_labels = view_labels;
    ui->owned_view_values = view_values;
    ui->confirms = confirms;
}

extern "C" {

DeduzoRuntimeUi* deduzo_runtime_ui_create(const DeduzoRuntimeUiConfig* config)
{
    if (!config || !config->items || !config->item_count || config->item_count > SIZE_MAX / sizeof(char*))
        return nullptr;
    // Zeroed memory is the starting state: closed, first section selected, no folder, status or
    // pending item.
    auto* ui = static_cast<DeduzoRuntimeUi*>(calloc(1, sizeof(DeduzoRuntimeUi)));
    if (!ui) return nullptr;
    ui->cfg = *config;
    ui->dim = 150.0f / 255.0f;
    ui->opacity = 1.0f;
    // One slot per item is enough, because an item adds at most one section.
    ui->sections = static_cast<char**>(calloc(size_t(config->item_count), sizeof(char*)));
    if (!ui->sections) {
        free(ui);
        return nullptr;
    }
    for (size_t j = 0; j < config->item_count; ++j) {
        const char* p = item_path(&config->items[j]);
        // An item with a malformed path creates no section, and relation() keeps it off the pages
        // too.
        if (!valid_path(p)) continue;
        const size_t len = first_component(p);
        bool known = false;
        // Sections keep the order of first appearance. "Display/Advanced" and a later "Display"
        // share the one entry "Display".
        for (size_t s = 0; s < ui->section_count && !known; ++s)
            known = strlen(ui->sections[s]) == len && memcmp(ui->sections[s], p, len) == 0;
        if (known) continue;
        char* name = static_cast<char*>(malloc(len + 1));
        if (!name) continue;
        memcpy(name, p, len);
        name[len] = 0;
        ui->sections[ui->section_count++] = name;
    }
    return ui;
}

void deduzo_runtime_ui_destroy(DeduzoRuntimeUi* ui)
{
    if (!ui) return;
    // Reported before anything is freed, so the callback can still query the model.
    if (ui->open && ui->cfg.on_visibility) ui->cfg.on_visibility(ui->cfg.ctx, 0);
    for (size_t s = 0; s < ui->section_count; ++s) free(ui->sections[s]);
    free(ui->sections);
    free(ui->owned_items);
    free(ui->owned_view_labels);
    free(ui->owned_view_values);
    free(ui->confirms);
    free(ui);
}

int deduzo_runtime_ui_is_open(const DeduzoRuntimeUi* ui) { return ui ? ui->open : 0; }

void deduzo_runtime_ui_open(DeduzoRuntimeUi* ui)
{
    if (!ui) return;
    // The selected section is kept, so reopening highlights the one used last. A menu that is
    // already open goes back to the section list without a second visibility report.
    ui->sel_row = 0;
    ui->in_section = 0;
    reset_folders(ui);
    show_open(ui);
}

void deduzo_runtime_ui_close(DeduzoRuntimeUi* ui)
{
    if (!ui) return;
    // Runs for a closed menu as well, so no text edit or confirmation outlives a close. The status
    // is erased only when it belongs to a pending confirmation; other messages stay.
    ui->text_edit = 0;
    if (ui->pending) {
        ui->pending = nullptr;
        status_text(ui, nullptr, 0);
    }
    if (!ui->open) return;
    ui->open = 0;
    ui->in_section = 0;
    reset_folders(ui);
    if (ui->cfg.on_visibility) ui->cfg.on_visibility(ui->cfg.ctx, 0);
}

int deduzo_runtime_ui_handle_input(DeduzoRuntimeUi* ui, uint32_t kind, int pressed, int repeat)
{
    if (!ui) return 0;
    if (!ui->open) {
        // A held toggle doesn't count; otherwise the press that closed the menu would reopen it.
        if (kind != DEDUZO_RUI_IN_TOGGLE || !pressed || repeat) return 0;
        deduzo_runtime_ui_open(ui);
        return 1;
    }
    // Releases and unknown kinds are consumed without effect while the menu is open.
    if (!pressed || kind > DEDUZO_RUI_IN_ACCEPT) return 1;
    switch (kind) {
    case DEDUZO_RUI_IN_TOGGLE:
        if (!repeat) deduzo_runtime_ui_close(ui);
        break;
    case DEDUZO_RUI_IN_BACK:
        // Each press goes up one level: folder, section, then closed. Ignoring repeats keeps a
        // held button from running through them all.
        if (repeat) break;
        if (ui->in_section && ui->folder[0])
            deduzo_runtime_ui_leave_folder(ui);
        else if (ui->in_section)
            deduzo_runtime_ui_leave_section(ui);
        else
            deduzo_runtime_ui_close(ui);
        break;
    case DEDUZO_RUI_IN_UP:
    case DEDUZO_RUI_IN_DOWN:
        move_selection(ui, kind == DEDUZO_RUI_IN_UP);
        break;
    case DEDUZO_RUI_IN_LEFT:
    case DEDUZO_RUI_IN_RIGHT:
        if (ui->in_section) deduzo_runtime_ui_adjust_current(ui, kind == DEDUZO_RUI_IN_LEFT ? -1 : 1, 0, repeat);
        break;
    case DEDUZO_RUI_IN_ACCEPT:
        // Accept acts as a forward step with activate set: it flips toggles, advances choices and
        // numbers, runs actions, starts text edits and opens folders.
        if (ui->in_section)
            deduzo_runtime_ui_adjust_current(ui, 1, 1, repeat);
        else if (!repeat)
            deduzo_runtime_ui_enter_section(ui, ui->sel_section);
        break;
    }
    return 1;
}

void deduzo_runtime_ui_adjust_current(DeduzoRuntimeUi* ui, int32_t delta, int activate, int repeat)
{
    if (!ui || !section_valid(ui)) return;
    RuiRow r{};
    if (!rui_page_row(ui, ui->sel_row, &r)) return;
    // A folder row reacts to a fresh accept only; left and right do nothing on it.
    if (r.item)
        adjust_item(ui, r.item, delta, activate, repeat);
    else if (activate && !repeat)
        deduzo_runtime_ui_enter_folder(ui, ui->sel_row);
}

void deduzo_runtime_ui_enter_section(DeduzoRuntimeUi* ui, uint64_t index)
{
    // Checked at 64 bits, before the index is narrowed to size_t.
    if (!ui || index >= ui->section_count) return;
    ui->sel_section = size_t(index);
    ui->in_section = 1;
    reset_folders(ui);
    select_first_row(ui);
}

int deduzo_runtime_ui_open_section(DeduzoRuntimeUi* ui, const char* name)
{
    if (!ui) return 0;
    for (size_t s = 0; s < ui->section_count; ++s) {
        // Section names are first path components, so "Display/Advanced" finds nothing; open
        // "Display" and then its folder.
        if (!same_text(ui->sections[s], name)) continue;
        ui->sel_row = 0;
        reset_folders(ui);
        // The visibility callback runs before the section is entered, so a host that queries the
        // model there may still see the list.
        show_open(ui);
        deduzo_runtime_ui_enter_section(ui, s);
        return 1;
    }
    return 0;
}

void deduzo_runtime_ui_leave_section(DeduzoRuntimeUi* ui)
{
    if (!ui) return;
    ui->in_section = 0;
    // Only the row is reset; sel_section stays, so the list highlights the section just left.
    ui->sel_row = 0;
    reset_folders(ui);
}

int deduzo_runtime_ui_enter_folder(DeduzoRuntimeUi* ui, uint64_t row)
{
    if (!ui || ui->depth >= RUI_FOLDER_MAX || !section_valid(ui)) return 0;
    RuiRow r{};
    // The row is looked up before the folder text changes, as its number belongs to the parent
    // page. Item rows are refused.
    if (!rui_page_row(ui, size_t(row), &r) || r.item || !r.name_len) return 0;
    const size_t old = strlen(ui->folder);
    const size_t sep = old ? 1 : 0;
    // The limit covers the joined path with its slash: "Advanced" plus "Color" needs 8 + 1 + 5 =
    // 14 characters.
    if (old + sep + r.name_len > RUI_FOLDER_CHARS) return 0;
    ui->folder_rows[ui->depth++] = size_t(row);
    if (sep) ui->folder[old] = '/';
    memcpy(ui->folder + old + sep, r.name, r.name_len);
    ui->folder[old + sep + r.name_len] = 0;
    select_first_row(ui);
    return 1;
}

int deduzo_runtime_ui_leave_folder(DeduzoRuntimeUi* ui)
{
    if (!ui || !ui->folder[0]) return 0;
    // Drops the last component: "Advanced/Color" becomes "Advanced", and a single component leaves
    // the section's top page.
    char* cut = strrchr(ui->folder, '/');
    if (cut)
        *cut = 0;
    else
        ui->folder[0] = 0;
    if (ui->depth) {
        --ui->depth;
        // Returns to the row the folder was entered from, which is valid again because the text
        // and the depth step back together.
        ui->sel_row = ui->folder_rows[ui->depth];
    } else {
        ui->sel_row = 0;
    }
    return 1;
}

uint64_t deduzo_runtime_ui_page_entry_count(const DeduzoRuntimeUi* ui) { return ui ? rui_page_rows(ui) : 0; }

// Null with an empty name means no such row; null with a name means a folder. For an item the name
// stays empty.
const DeduzoRuntimeUiItem* deduzo_runtime_ui_page_entry(const DeduzoRuntimeUi* ui, uint64_t row, char* name,
                                                        size_t size)
{
    if (name && size) name[0] = 0;
    RuiRow r{};
    if (!ui || !rui_page_row(ui, size_t(row), &r)) return nullptr;
    if (r.item) return r.item;
    if (name && size) {
        const size_t n = r.name_len < size - 1 ? r.name_len : size - 1;
        memcpy(name, r.name, n);
        name[n] = 0;
    }
    return nullptr;
}

void deduzo_runtime_ui_page_title(const DeduzoRuntimeUi* ui, char* buffer, size_t size)
{
    if (!buffer || !size) return;
    buffer[0] = 0;
    if (!ui || !section_valid(ui)) return;
    size_t n = 0;
    auto put = [&](const char* text) {
        for (; *text; ++text) {
            // Keeps room for " > " and the ending zero before every character, plain ones
            // included: with size 10, "Display" stops at "Displa". A false result stops the later
            // parts, so a cut title is still a prefix of the full one.
            if (n + 4 >= size) return false;
            if (*text == '/') {
                memcpy(buffer + n, " > ", 3);
                n += 3;
            } else {
                buffer[n++] = *text;
            }
        }
        return true;
    };
    if (put(ui->sections[ui->sel_section]) && ui->folder[0] && put("/")) put(ui->folder);
    buffer[n] = 0;
}

int deduzo_runtime_ui_item_enabled(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item)
{
    return ui ? enabled(ui, item) : 0;
}

int deduzo_runtime_ui_current_value(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, int32_t* out)
{
    if (!ui || !ui->cfg.get_value || !out) return 0;
    return ui->cfg.get_value(ui->cfg.ctx, item, out) ? 1 : 0;
}

void deduzo_runtime_ui_current_text(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, char* buffer,
                                    size_t size)
{
    if (!buffer || !size) return;
    buffer[0] = 0;
    if (!ui || !ui->cfg.get_text) return;
    if (!ui->cfg.get_text(ui->cfg.ctx, item, buffer, size)) buffer[0] = 0;
    // Ends the string even if the callback filled the whole buffer.
    buffer[size - 1] = 0;
}

int deduzo_runtime_ui_commit_text(DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, const char* text)
{
    if (!ui || !item || !text || !ui->cfg.set_text) return 0;
    // A refused text returns before text_edit is cleared, so the edit stays open for another try.
    if (!ui->cfg.set_text(ui->cfg.ctx, item, text)) return 0;
    ui->text_edit = 0;
    status_text(ui, "Saved", kRuiStatusShort);
    ui->pending = nullptr;
    if (ui->cfg.on_changed) ui->cfg.on_changed(ui->cfg.ctx);
    return 1;
}

int deduzo_runtime_ui_wants_text_input(const DeduzoRuntimeUi* ui) { return ui && ui->open && ui->text_edit; }

void deduzo_runtime_ui_set_status(DeduzoRuntimeUi* ui, const char* text)
{
    if (!ui) return;
    status_text(ui, text, kRuiStatusLong);
    // The new text replaces the prompt, so the next press must not count as its confirmation.
    ui->pending = nullptr;
}

// The host's own two-press check. An activate callback using it should return 0 when this returns
// 0, because a non-zero result makes run_action show "Done" and drop the pending item.
int deduzo_runtime_ui_confirm(DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, const char* text)
{
    if (!ui || !item) return 0;
    if (confirmed(ui, item)) {
        ui->pending = nullptr;
        return 1;
    }
    status_text(ui, text ? text : "Press again to confirm", kRuiStatusLong);
    ui->pending = item;
    return 0;
}

void deduzo_runtime_ui_set_toast(DeduzoRuntimeUi* ui, const char* title, const char* body)
{
    if (!ui) return;
    // Null or empty for both texts hides the toast.
    copy_text(ui->toast_title, sizeof ui->toast_title, title);
    copy_text(ui->toast_body, sizeof ui->toast_body, body);
}

int deduzo_runtime_ui_toast_visible(const DeduzoRuntimeUi* ui)
{
    return ui && (ui->toast_title[0] || ui->toast_body[0]);
}

void deduzo_runtime_ui_set_backdrop(DeduzoRuntimeUi* ui, float dim, float opacity)
{
    if (!ui) return;
    // NaN counts as 0
    ui->dim = dim > 0 ? (dim < 1 ? dim : 1) : 0;
    ui->opacity = opacity > 0 ? (opacity < 1 ? opacity : 1) : 0;
}

uint64_t deduzo_runtime_ui_view_row_count(const DeduzoRuntimeUi* ui)
{
    if (!ui) return 0;
    return ui->in_section ? rui_page_rows(ui) : ui->section_count;
}

uint64_t deduzo_runtime_ui_view_selected_row(const DeduzoRuntimeUi* ui)
{
    if (!ui) return 0;
    return ui->in_section ? ui->sel_row : ui->sel_section;
}

int deduzo_runtime_ui_view_row(const DeduzoRuntimeUi* ui, uint64_t index, DeduzoRuntimeUiViewRow* out)
{
    if (!ui || !out) return 0;
    if (!ui->in_section) {
        if (index >= ui->section_count) return 0;
        *out = DeduzoRuntimeUiViewRow{};
        out->enabled = 1;
        copy_text(out->label, sizeof out->label, ui->sections[index]);
        return 1;
    }
    RuiRow r{};
    if (!rui_page_row(ui, size_t(index), &r)) return 0;
    *out = DeduzoRuntimeUiViewRow{};
    out->enabled = 1;
    if (!r.item) {
        // At most 95 characters are copied; the cleared record supplies the ending zero.
        const size_t n = r.name_len < sizeof out->label - 1 ? r.name_len : sizeof out->label - 1;
        memcpy(out->label, r.name, n);
        return 1;
    }
    out->item = r.item;
    copy_text(out->label, sizeof out->label, r.item->label);
    out->enabled = enabled(ui, r.item) ? 1 : 0;
    rui_value_text(ui, r.item, out->value, sizeof out->value);
    return 1;
}

uint64_t deduzo_runtime_ui_section_item_count(const DeduzoRuntimeUi* ui, uint64_t section)
{
    if (!ui || section >= ui->section_count) return 0;
    uint64_t n = 0;
    for (size_t j = 0; j < ui->cfg.item_count; ++j) n += same_text(ui->cfg.items[j].section, ui->sections[section]);
    return n;
}

const DeduzoRuntimeUiItem* deduzo_runtime_ui_section_item(const DeduzoRuntimeUi* ui, uint64_t section, uint64_t n)
{
    if (!ui || section >= ui->section_count) return nullptr;
    for (size_t j = 0; j < ui->cfg.item_count; ++j)
        if (same_text(ui->cfg.items[j].section, ui->sections[section]) && n-- == 0) return &ui->cfg.items[j];
    return nullptr;
}

} // extern "C"
