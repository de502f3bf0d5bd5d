// How this run presents itself: headless (no window, audio or controllers),
// headless with a hidden OpenGL context, or with the game window hidden.
// Set once at start-up from the command line and the environment; read by
// everything that would show a window, a box or a file dialog.
#pragma once

extern int g_headless;
extern int g_headless_opengl;
extern int g_hidden_window;

// True when nothing may be shown to the player (no boxes, no pickers).
inline bool session_is_unattended()
{
    return g_headless || g_hidden_window;
}
