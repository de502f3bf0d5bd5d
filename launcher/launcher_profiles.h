// The launcher's per-console profiles: one static row per console telling
// the pages which buttons, pictures, panels, media patterns and hotkeys it
// has. This program serves the PlayStation row; the others serve hosts of
// other consoles and are chosen the same way.
#pragma once
#include <stdint.h>

struct LauncherPadButton {
    const char* label;
    int32_t id;
};

struct LauncherPadMode {
    int32_t id;
    const char* label;
};

struct LauncherSystemProfile {
    const char* id;
    const char* title;
    const char* media_word;
    const LauncherPadButton* pad_buttons;
    int32_t pad_button_count;
    const char* pad_picture;
    const char* pad_analog_picture;
    const char* pad_digital_picture;
    int32_t max_players;
    const LauncherPadMode* pad_modes;
    int32_t pad_mode_count;
    const int32_t* gamepad_bind_order;
    int32_t pak_ports;
    int32_t save_kind; // 2 memory cards, 1 cartridge battery save, 0 none
    int (*memcard_summary)(const char* path, char* out, int size);
    int32_t ws_cells; // widescreen cells supported
    int32_t disc_based;
    int (*disc_check)(const char* path, char* message, int size);
    uint32_t hotkey_mask; // bit i: kHotkeyNames[i] offered
    const char* const* dashboard_panels; // null-terminated
    const char* const* settings_panels;
    const char* const* controller_panels;
    const char* const* screen_kinds;
    int32_t screen_kind_count;
    const char* const* media_patterns;
    int32_t media_pattern_count;
    const char* media_picker_label;
    const char* const* renderer_names; // two entries when given
    const char* brand_picture;
    const char* wordmark_picture;
    int32_t fixed_audio_rate; // the console's output rate is not a choice
    int32_t memcard_slots; // memory-card slots of a save_kind 2 console
};

extern const LauncherSystemProfile kSystemProfilePsx;
extern const LauncherSystemProfile kSystemProfileSnes;
extern const LauncherSystemProfile kSystemProfileN64;
extern const LauncherSystemProfile kSystemProfileGenesis;
extern const LauncherSystemProfile kSystemProfileGba;
extern const LauncherSystemProfile kSystemProfileNes;
extern const LauncherSystemProfile kSystemProfileGbc;
extern const LauncherSystemProfile kSystemProfileGb;
extern const LauncherSystemProfile kSystemProfileNds;
extern const LauncherSystemProfile kSystemProfile_smsgg;
extern const LauncherSystemProfile kSystemProfile_vb;

extern const LauncherPadButton kPsxPadButtons[24];
extern const int32_t kPsxGamepadBindOrder[24];
extern const char* const kPsxDefaultKeyLabels[12];
extern const char* const kHotkeyNames[18];
extern const char* const kViewNames[8];

// The profile whose title equals the text, ASCII case ignored; null when
// none does (the caller then applies its fallback rule).
const LauncherSystemProfile* launcher_profile_by_title(const char* title);
