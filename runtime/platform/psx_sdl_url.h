// Hands a URL to the desktop (the file manager for a "file:" folder, the
// browser for a web page) through SDL. Only file:, http: and https: are
// passed on: any other scheme could start an arbitrary handler. SDL runs
// the desktop's opener as an argument vector, never through a shell.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 when url begins with "file:", "http:" or "https:" (scheme letters in
// any case), else 0; null is 0.
int psx_url_scheme_allowed(const char* url);
// 1 when the desktop took the URL; 0 when the scheme is refused or the
// opener failed, with the reason in psx_sdl_get_error.
int psx_sdl_open_url(const char* url);

#ifdef __cplusplus
}
#endif
