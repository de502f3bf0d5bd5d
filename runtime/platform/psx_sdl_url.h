// Opens a web page in the desktop's browser (SDL's opener). 1 when the
// desktop took the address.
#pragma once

int psx_sdl_open_url(const char* url);
