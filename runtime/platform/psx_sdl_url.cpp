// Opening URLs on the desktop through SDL2's SDL_OpenURL, behind a scheme
// check.
#include "platform/psx_sdl_url.h"

#include <SDL.h>

namespace {

// Hands a URL to SDL only after its first characters match one of three lower-case schemes,
// folding A to Z in the URL while comparing.
bool starts_with_scheme(const char* url, const char* scheme)
{
    for (; *scheme; ++url, ++scheme) {
        char c = *url;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        // A URL shorter than the scheme ends here, because its terminator differs from the
        // expected character.
        if (c != *scheme) return false;
    }
    return true;
}

} // namespace

extern "C" {

int psx_url_scheme_allowed(const char* url)
{
    if (!url) return 0;
    return starts_with_scheme(url, "file:") || starts_with_scheme(url, "http:") || starts_with_scheme(url, "https:")
               ? 1
               : 0;
}

int psx_sdl_open_url(const char* url)
{
    if (!psx_url_scheme_allowed(url)) {
        SDL_SetError("only file:, http: and https: URLs are opened");
        return 0;
    }
    return SDL_OpenURL(url) == 0 ? 1 : 0;
}

} // extern "C"
