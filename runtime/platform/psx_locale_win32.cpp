// The active code page on Win32: 65001 is UTF-8.
#include "platform/psx_locale.h"

#include <stdio.h>
#include <windows.h>

extern "C" int psx_locale_is_utf8(char* name, size_t size)
{
    const UINT cp = GetACP();
    if (name && size) snprintf(name, size, "%u", unsigned(cp));
    return cp == CP_UTF8;
}
