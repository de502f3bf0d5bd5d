// Whether the process's text encoding for file names is UTF-8: the POSIX
// side reads the code set of the locale the environment names (without
// changing the process's own locale), the Win32 side the active code page.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// 1 when it is UTF-8, else 0. name (when not null) receives the code set's
// name ("ANSI_X3.4-1968", "ISO-8859-1") or the code page's number
// ("1252"), cut to size.
int psx_locale_is_utf8(char* name, size_t size);

#ifdef __cplusplus
}
#endif
