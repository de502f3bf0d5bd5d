// The netplay sign-in view: asks the netplay service to sign in through
// the player's browser, waits for it, and moves on to the lobby list once
// the service reports the player signed in.
#pragma once
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void draw_netplay_signin_view(LauncherModel* model, const LauncherTheme& th);
