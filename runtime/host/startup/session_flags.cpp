// Storage of the run's presentation flags.
#include "host/startup/session_flags.h"

int g_headless;
int g_headless_opengl;
int g_hidden_window;
