// Dialogs without a dialog library: nothing is shown.
#include "platform/psx_dialogs.h"

#include <cstdio>

int psx_dialog_available()
{
    return 0;
}

int psx_dialog_message(int kind, const char* title, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    return 0;
}

int psx_dialog_pick_file(const char* title, const char* filter, std::string* out)
{
    return 0;
}
