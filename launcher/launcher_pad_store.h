// The launcher's store of gamepad bindings: one cache per console layout
// of a binding file in input.ini's format, written back whole after every
// change. It adds what only the launcher needs: a [gamepads] section of
// remembered pads with their names, and "deadzone" and "name_custom" in
// each [mapping.<guid>], which the game's reader ignores. It reads the
// file through the game's own scan (host_input_ini.h). Everything about
// the console comes from the layout record the caller passes; a null path
// means "input.ini". Launcher thread only.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct RuiPadSpec {
    const char* const* keys;     // row names in the file
    const char* const* defaults; // default source of each row (may be null)
    int32_t key_count;           // only the first 24 are used
    int32_t cardinal_count;      // d-pad rows healed on load
    int32_t default_deadzone;    // percent, for new pads
    int32_t key_width;           // below 1: the larger of 11 and the longest key
    const char* header_text;     // the top of a file with nothing else
    const char* const* stick_probes; // prefixes proving the stick rows exist; null-terminated
    int32_t cardinal_start;
};

constexpr int kRuiPadRows = 24;
constexpr int kRuiPadMaxPads = 16;
constexpr int kRuiPadMaxStores = 4;

// Finds or takes the layout's store and (re)loads the file.
void rui_pad_binds_init(const RuiPadSpec* spec, const char* path);
int rui_pad_binds_remember(const RuiPadSpec* spec, const char* path, const char* guid, const char* name,
                           int deadzone);
int rui_pad_binds_save_profile(const RuiPadSpec* spec, const char* path, const char* guid, const char* name,
                               int custom, int deadzone);
int rui_pad_binds_rename(const RuiPadSpec* spec, const char* path, const char* guid, const char* name);
void rui_pad_binds_delete(const RuiPadSpec* spec, const char* path, const char* guid);
// The pad's row, else the shared row, else the default, else "(unbound)".
void rui_pad_binds_label(const RuiPadSpec* spec, const char* path, const char* guid, int row, char* out,
                         size_t size);
// kind 1: gamepad button `code`; kind 2: axis `code`, "-" when direction < 0;
// any other kind clears the row.
int rui_pad_binds_set(const RuiPadSpec* spec, const char* path, const char* guid, int row, int kind, int code,
                      int direction);
int rui_pad_binds_reset(const RuiPadSpec* spec, const char* path, const char* guid);
int rui_pad_binds_known_count(const RuiPadSpec* spec, const char* path);
int rui_pad_binds_known_at(const RuiPadSpec* spec, const char* path, int index, char* guid_out,
                           size_t guid_size, char* name_out, size_t name_size);
void rui_pad_binds_name(const RuiPadSpec* spec, const char* path, const char* guid, char* out, size_t size);
int rui_pad_binds_name_is_custom(const RuiPadSpec* spec, const char* path, const char* guid);
int rui_pad_binds_deadzone(const RuiPadSpec* spec, const char* path, const char* guid);
// The folder of `base` (through its last "/" or "\") and `file`.
void rui_pad_binds_sibling_path(const char* base, const char* file, char* out, size_t size);

// "Controller …" and the last 8 characters of the GUID ("Controller <guid>"
// when shorter, "Controller" when empty).
void rui_pad_made_up_name(const char* guid, char* out, size_t size);
// Drops every store (tests start from nothing).
void rui_pad_binds_forget_all(void);
