// The launcher's interface loop, which the entry runs once between opening
// and closing the window: the launch action it ends with (0 none, 1 play,
// 2 closed, 3 relaunch), or -1 when this build has no interface loop.
#pragma once

#include "launcher/launcher_model.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_theme.h"

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme);
