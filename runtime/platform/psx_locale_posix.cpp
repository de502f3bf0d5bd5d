// The environment's code set on POSIX: LC_ALL, LC_CTYPE or LANG as
// setlocale(LC_CTYPE, "") would take them, read through a locale object of
// its own so the process's locale stays as it is.
#include "platform/psx_locale.h"

#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

extern "C" int psx_locale_is_utf8(char* name, size_t size)
{
    locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t(0));
    // a locale the system does not have leaves the process in "C"
    if (!loc) loc = newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    const char* set = loc ? nl_langinfo_l(CODESET, loc) : "";
    if (!set) set = "";
    const int utf8 = strcasecmp(set, "UTF-8") == 0 || strcasecmp(set, "utf8") == 0;
    if (name && size) snprintf(name, size, "%s", set);
    if (loc) freelocale(loc);
    return utf8;
}
