// The desktop's page opener through SDL.
#include "platform/psx_sdl_url.h"

#include <SDL.h>

int psx_sdl_open_url(const char* url) { return url && *url && SDL_OpenURL(url) == 0 ? 1 : 0; }
