// The standard settings menu builder (see runtime_ui_standard.h).
#include "host/menu/runtime_ui_standard.h"

#include <stdlib.h>
#include <string.h>

#include "host/menu/runtime_ui_state.h"

namespace {

// Turns a feature mask into a runtime-UI model by walking a fixed catalogue and copying each
// selected row into a freshly allocated item array. Limits and view-mode choices that depend on
// the host are filled in from the config during that walk, and the host's extra items follow the
// catalogue rows. The arrays belong to the builder until the model exists; then they are handed to
// it in one call, and a failure before that point frees them here.
const char* const kFullscreenChoices[] = {"Windowed", "Borderless", "Exclusive"};
const char* const kTextureFilterChoices[] = {"Nearest", "Linear"};
// The catalogue repeats the size of each list by hand: these four labels go with max 3 and
// choice_count 4. A label added here needs both numbers raised in its row.
const char* const kFmvFilterChoices[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

enum Range { kToggle, kInteger, kChoice, kAction };

// One catalogue row. Several rows may share a bit, as the two menu look rows do, so selected bits
// and items are not one to one. A null confirm means that no second press is asked for.
struct Standard {
    uint64_t bit;
    const char* key;
    const char* section;
    const char* label;
    Range range;
    int32_t min, max, step; // integer items; max 0 takes the config's
    const char* const* choices;
    uint64_t choice_count;
    const char* help;
    const char* confirm;
};

enum { kScaleMax = -1, kResolutionMax = -2, kSlotMax = -3 };

// In the order of rows and of first appearance of sections.
const Standard kCatalogue[] = {
    {DEDUZO_RUI_STD_FULLSCREEN, "display.fullscreen", "Display", "Fullscreen", kChoice, 0, 2, 1, kFullscreenChoices,
     3, "Choose windowed or fullscreen output.", nullptr},
    {DEDUZO_RUI_STD_WINDOW_SCALE, "display.window_scale", "Display", "Window scale", kInteger, 1, kScaleMax, 1,
     nullptr, 0, "Resize the window in native-size steps.", nullptr},
    {DEDUZO_RUI_STD_VIEW_MODE, "display.view_mode", "Display", "View mode", kChoice, 0, 2, 1, nullptr, 0,
     "Native, fixed widescreen, or live window aspect.", nullptr},
    {DEDUZO_RUI_STD_WIDESCREEN_HUD, "display.widescreen_hud", "Display", "Edge HUD", kToggle, 0, 1, 1, nullptr, 0,
     "Anchor status groups to widescreen edges.", nullptr},
    {DEDUZO_RUI_STD_MENU_LOOK, "display.menu_dim", "Display", "Game dimming", kInteger, 0, 100, 10, nullptr, 0,
     "How dark the game gets behind a menu.", nullptr},
    {DEDUZO_RUI_STD_MENU_LOOK, "display.menu_opacity", "Display", "Menu opacity", kInteger, 0, 100, 10, nullptr, 0,
     "How solid the menus' backgrounds are.", nullptr},
    {DEDUZO_RUI_STD_INTEGER_SCALE, "graphics.integer_scale", "Graphics", "Integer scaling", kToggle, 0, 1, 1, nullptr,
     0, "Snap output to whole native-pixel multiples.", nullptr},
    {DEDUZO_RUI_STD_LINEAR_FILTER, "graphics.linear_filter", "Graphics", "Linear filter", kToggle, 0, 1, 1, nullptr, 0,
     "Smooth the final game image.", nullptr},
    {DEDUZO_RUI_STD_TEXTURE_FILTER, "graphics.texture_filter", "Graphics", "Texture filtering", kChoice, 0, 1, 1,
     kTextureFilterChoices, 2, "Choose nearest or linear sampling.", nullptr},
    {DEDUZO_RUI_STD_FMV_FILTER, "graphics.fmv_filter", "Graphics", "FMV filtering", kChoice, 0, 3, 1,
     kFmvFilterChoices, 4, "Choose how full-motion video is scaled up.", nullptr},
    {DEDUZO_RUI_STD_RESOLUTION_SCALE, "graphics.resolution_scale", "Graphics", "Resolution scale", kInteger, 1,
     kResolutionMax, 1, nullptr, 0, "Set the internal rendering resolution.", nullptr},
    {DEDUZO_RUI_STD_COLOR_CORRECTION, "graphics.color_correction", "Graphics", "Color correction", kToggle, 0, 1, 1,
     nullptr, 0, "Use display-aware handheld color correction.", nullptr},
    {DEDUZO_RUI_STD_LCD_GHOSTING, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", kToggle, 0, 1, 1, nullptr, 0,
     "Simulate the original LCD response.", nullptr},
    {DEDUZO_RUI_STD_AUDIO, "audio.enabled", "Audio", "Audio", kToggle, 0, 1, 1, nullptr, 0,
     "Enable or mute game audio output.", nullptr},
    {DEDUZO_RUI_STD_VOLUME, "audio.volume", "Audio", "Volume", kInteger, 0, 100, 5, nullptr, 0,
     "Set the in-game mixer volume.", nullptr},
    {DEDUZO_RUI_STD_RESUME, "system.resume", "System", "Resume game", kAction, 0, 0, 0, nullptr, 0,
     "Close settings and return to the game.", nullptr},
    {DEDUZO_RUI_STD_STATE_SLOT, "system.state_slot", "System", "State slot", kInteger, 1, kSlotMax, 1, nullptr, 0,
     "The slot Save state and Load state use.", nullptr},
    {DEDUZO_RUI_STD_SAVE_STATE, "system.save_state", "System", "Save state", kAction, 0, 0, 0, nullptr, 0,
     "Save the current state.", nullptr},
    {DEDUZO_RUI_STD_LOAD_STATE, "system.load_state", "System", "Load state", kAction, 0, 0, 0, nullptr, 0,
     "Load the current state slot.", nullptr},
    {DEDUZO_RUI_STD_PAUSE_IN_MENU, "system.pause_in_menu", "System", "Pause in menu", kToggle, 0, 1, 1, nullptr, 0,
     "Hold the game while a menu is open.", nullptr},
    {DEDUZO_RUI_STD_RESET, "system.reset", "System", "Reset game", kAction, 0, 0, 0, nullptr, 0,
     "Reset the emulated machine.", nullptr},
    {DEDUZO_RUI_STD_RETURN_TO_LAUNCHER, "system.return_to_launcher", "System", "Return to launcher", kAction, 0, 0, 0,
     nullptr, 0, "Close the game, open the launcher. Press twice.", "Press again for the launcher"},
    {DEDUZO_RUI_STD_QUIT, "system.quit", "System", "Quit game", kAction, 0, 0, 0, nullptr, 0,
     "Close the game. Press twice.", "Press again to quit"},
};

// Treats zero and negative limits as unset, so a zero-filled config gets the defaults: 0 with
// fallback 8 gives 8, while 12 stays 12.
int32_t or_default(int32_t v, int32_t fallback) { return v < 1 ? fallback : v; }

int32_t kind_of(Range r)
{
    // kInteger has no case of its own and takes the default branch; a new Range value would
    // silently become an integer item unless it gets a case.
    switch (r) {
    case kToggle: return DEDUZO_RUI_TOGGLE;
    case kChoice: return DEDUZO_RUI_CHOICE;
    case kAction: return DEDUZO_RUI_ACTION;
    default: return DEDUZO_RUI_INTEGER;
    }
}

} // namespace

extern "C" DeduzoRuntimeUi* deduzo_runtime_ui_create_standard(const DeduzoRuntimeUiStandardConfig* config)
{
    // A null extra_items is accepted only with a zero extra_count, which keeps the memcpy below
    // from reading through null.
    if (!config || (config->extra_count && !config->extra_items)) return nullptr;
    const uint64_t f = config->features;
    // An upper bound used for allocation: one item per set bit, plus one because the menu look bit
    // selects two rows. Bits that match no row are counted too, so the number of items really
    // filled is n, not count.
    uint64_t count = uint64_t(__builtin_popcountll(f)) + ((f & DEDUZO_RUI_STD_MENU_LOOK) ? 1 : 0);
    // Checked by division before adding, so neither the sum nor the byte size passed to calloc and
    // memcpy can overflow. The subtraction cannot wrap, since count is at most 65 here.
    if (config->extra_count > SIZE_MAX / sizeof(DeduzoRuntimeUiItem) - count) return nullptr;
    count += config->extra_count;
    if (count == 0) return nullptr;
    const bool confirms_needed = f & (DEDUZO_RUI_STD_RETURN_TO_LAUNCHER | DEDUZO_RUI_STD_QUIT);
    // Zeroed memory matters: fields the loop does not set, such as choice_values on rows other
    // than the view mode, stay null or 0.
    auto* items = static_cast<DeduzoRuntimeUiItem*>(calloc(size_t(count), sizeof(DeduzoRuntimeUiItem)));
    auto* confirms = confirms_needed ? static_cast<const char**>(calloc(size_t(count), sizeof(char*))) : nullptr;
    const char** labels = nullptr;
    int32_t* values = nullptr;
    if (f & DEDUZO_RUI_STD_VIEW_MODE) {
        // Three entries cover the largest case: native, fixed and adaptive.
        labels = static_cast<const char**>(calloc(3, sizeof(char*)));
        values = static_cast<int32_t*>(calloc(3, sizeof(int32_t)));
    }
    DeduzoRuntimeUi* ui = nullptr;
    // Allocations are tested together, and a missing optional array counts as a failure only if
    // its feature asked for it. Otherwise ui stays null and the cleanup below runs.
    if (items && (confirms || !confirms_needed) && (!(f & DEDUZO_RUI_STD_VIEW_MODE) || (labels && values))) {
        size_t views = 0;
        if (labels) {
            // Native is offered whatever view_modes holds. Labels and values are packed side by
            // side, so a skipped mode leaves no gap: view_modes 4 gives labels Native and Adaptive
            // with values 0 and 2, and views is 2.
            labels[views] = config->view_label_native ? config->view_label_native : "Native";
            values[views++] = 0;
            if (config->view_modes & 2) {
                labels[views] = config->view_label_fixed ? config->view_label_fixed : "16:9 fixed";
                values[views++] = 1;
            }
            if (config->view_modes & 4) {
                labels[views] = config->view_label_adaptive ? config->view_label_adaptive : "Adaptive";
                values[views++] = 2;
            }
        }
        size_t n = 0;
        // Catalogue order decides the rows, not the numeric order of the bits: features 0x80010
        // puts dimming and opacity at 0 and 1, and integer scaling, the lower bit, at 2.
        for (const Standard& s : kCatalogue) {
            if (!(f & s.bit)) continue;
            DeduzoRuntimeUiItem& it = items[n];
            it.key = s.key;
            it.section = s.section;
            it.label = s.label;
            it.help = s.help;
            it.kind = kind_of(s.range);
            it.min = s.min;
            it.max = s.max == kScaleMax         ? or_default(config->window_scale_max, 8)
                     : s.max == kResolutionMax ? or_default(config->resolution_scale_max, 8)
                     : s.max == kSlotMax       ? or_default(config->state_slot_max, 10)
                                               : s.max;
            it.step = s.step;
            it.choices = s.choices;
            it.choice_count = s.choice_count;
            // The catalogue row has no choices because the list varies by host; the value array
            // keeps each label tied to its mode number when the fixed view is left out.
            if (s.bit == DEDUZO_RUI_STD_VIEW_MODE) {
                it.choices = labels;
                it.choice_values = values;
                it.choice_count = views;
            }
            // Indexed by n before it advances, which keeps confirms parallel to items. The array
            // exists whenever this is reached with a text, as only the two features behind
            // confirms_needed have one.
            if (s.confirm) confirms[n] = s.confirm;
            ++n;
        }
        if (config->extra_count) {
            // A shallow copy: strings and other pointers inside the extra items still refer to the
            // host's data. Their confirms entries stay null.
            memcpy(items + n, config->extra_items, size_t(config->extra_count) * sizeof(DeduzoRuntimeUiItem));
            n += size_t(config->extra_count);
        }
        // The config is const, so the item list is replaced in a local copy.
        DeduzoRuntimeUiConfig base = config->base;
        base.items = items;
        base.item_count = n;
        ui = deduzo_runtime_ui_create(&base);
    }
    // Reached after a failed allocation or a failed create. free accepts null, so arrays that were
    // never allocated need no test.
    if (!ui) {
        free(items);
        free(confirms);
        free(labels);
        free(values);
        return nullptr;
    }
    // From here the model owns all four arrays, so nothing may be freed in this function
    // afterwards.
    rui_adopt_arrays(ui, items, labels, values, confirms);
    return ui;
}
