// One launcher frame: the window over the whole viewport with its
// background, the header (brand mark, title, the view's buttons), the
// header rule, the current view's body, the footer with the Play button,
// and the panel registry that says which panels a console's profile may
// place on the dashboard, the settings page and the controller page.
#pragma once
#include <stdint.h>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"
#include "launcher/launcher_widgets.h"

struct LauncherPanel {
    const char* id;
    int32_t page;   // 0 dashboard, 1 settings, 2 controller
    int32_t column; // layout column
    int (*avail)(const LauncherModel* m);                         // null: always
    void (*draw)(LauncherModel* m, const LauncherTheme& th);      // null: not in this build
};

// The pictures the frame draws, loaded by the run loop (id 0: none).
struct LauncherFramePictures {
    LauncherPicture brand, wordmark, boxart;
};
extern LauncherFramePictures g_frame_pictures;

void draw_ui(LauncherModel* m, const LauncherTheme& th, float layout_width);
void draw_dashboard(LauncherModel* m, const LauncherTheme& th, float layout_width);
void draw_footer(LauncherModel* m, const LauncherTheme& th);

const char* launcher_backend_name();
// The registry, ended by a row without id.
const LauncherPanel* launcher_panels_all();
const LauncherPanel* launcher_panel_find(const char* id);
int launcher_panel_available(const LauncherPanel* row, const LauncherModel* m);
// The row of id when the profile lists it for its page and it is available.
const LauncherPanel* find_composed(const LauncherModel* m, const char* id);

// The gamepad buttons pressed since the last frame (bit per button), fed
// by the run loop; the footer moves focus to Play on East or Start.
void launcher_frame_note_pad_press(int button);
void launcher_frame_clear_pad_presses();
