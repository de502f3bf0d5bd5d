// The launcher's own file browser, for where no desktop dialog can run:
// one request at a time (open a file, a file name to save to, or a
// folder), drawn as a modal of its own or inside the setup wizard. Its
// whole state is one static record; the listing is read again each frame.
// The answer goes to the request's callback once, after the browser has
// closed (null for Cancel).
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "launcher/launcher_model.h"
#include "launcher/launcher_pick.h"
#include "launcher/launcher_theme.h"

struct BuiltinPickerState {
    bool open = false;
    bool embedded = false;
    bool focus_name = false; // the file field takes the keyboard next frame
    int32_t kind = 0;        // 0 open, 1 save, 2 folder
    char title[96] = "Select file";
    char folder[1024] = "";
    char selected[1024] = "";
    char message[256] = "";
    bool confirm_overwrite = false; // save: the next confirm takes an existing file
    std::vector<std::string> patterns;
    std::string label;
    std::function<void(const char*)> on_done;
};
extern BuiltinPickerState g_picker;

struct PickerEntry {
    std::string path;
    bool is_dir;
};

void open_builtin_picker(LauncherModel* model, PickRequest request);
void draw_builtin_rom_picker_contents(LauncherModel* model, const LauncherTheme& th, bool in_popup);
// Closes the browser, then answers its callback (null: cancelled).
void builtin_picker_finish(const char* path);
bool builtin_picker_matches(const char* path);

// The steps the drawing takes on the player's input.
// The folder's rows in the order shown; *failed when it could not be read.
std::vector<PickerEntry> builtin_picker_list(bool* failed);
void builtin_picker_folder_entered(); // Enter in the folder field
void builtin_picker_up();
void builtin_picker_home();
void builtin_picker_click(const PickerEntry& row);
// The confirm button: true with *out the path to finish with; false when
// it only set a message (or asked to press Overwrite).
bool builtin_picker_confirm(std::string* out);
