// Inside the runtime-UI model: its record and the page walk, shared by the
// model, its software and Dear ImGui renderers and the standard settings
// menu builder. Nothing else includes this (tests read its texts).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/menu/runtime_ui.h"

enum {
    RUI_FOLDER_MAX = 8,      // nested folders
    RUI_FOLDER_CHARS = 191,  // longest folder path
    RUI_STATUS_CHARS = 127,  // the menus' own statuses run to 62 characters
    RUI_EDIT_CHARS = 127,
    RUI_TOAST_TITLE_CHARS = 95,
    RUI_TOAST_BODY_CHARS = 319,
};

// Status lengths in drawn frames.
constexpr uint32_t kRuiStatusLong = 180;  // confirmations and host statuses
constexpr uint32_t kRuiStatusShort = 90;  // "Saved", "Done"

struct DeduzoRuntimeUi {
    DeduzoRuntimeUiConfig cfg;
    char** sections;
    size_t section_count;
    size_t sel_section, sel_row;
    int32_t open, in_section;
    char folder[RUI_FOLDER_CHARS + 1];
    size_t depth;
    size_t folder_rows[RUI_FOLDER_MAX];
    uint32_t status_frames;
    float status_fraction; // the Dear ImGui renderer's part frame
    char status[RUI_STATUS_CHARS + 1];
    // owned for the standard menu builder (null otherwise)
    DeduzoRuntimeUiItem* owned_items;
    const char** owned_view_labels;
    int32_t* owned_view_values;
    const char** confirms; // parallel to the items; null where none
    const DeduzoRuntimeUiItem* pending;
    int32_t text_edit;
    char edit[RUI_EDIT_CHARS + 1];
    float dim, opacity;
    char toast_title[RUI_TOAST_TITLE_CHARS + 1];
    char toast_body[RUI_TOAST_BODY_CHARS + 1];
};

// One row of the current page: an item, or a folder (name not terminated).
struct RuiRow {
    const DeduzoRuntimeUiItem* item;
    const char* name;
    size_t name_len;
};

// The k-th row of the current page; false past the end.
bool rui_page_row(const DeduzoRuntimeUi* ui, size_t k, RuiRow* out);
size_t rui_page_rows(const DeduzoRuntimeUi* ui);
// The value column of an item (">" for actions, "?" when unreadable).
void rui_value_text(const DeduzoRuntimeUi* ui, const DeduzoRuntimeUiItem* item, char* buffer, size_t size);
// The arrays the standard menu builder hands over; freed with the model.
void rui_adopt_arrays(DeduzoRuntimeUi* ui, DeduzoRuntimeUiItem* items, const char** view_labels,
                      int32_t* view_values, const char** confirms);
