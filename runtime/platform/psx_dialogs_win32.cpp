// Dialogs of the Windows build: no dialog library is linked, so nothing is
// shown and every pick reports that it cannot run.
#include "platform/psx_dialogs.h"

#include <cstdio>

int psx_dialog_available() { return 0; }

int psx_dialog_message(int, const char* title, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    return 0;
}

int psx_dialog_pick(const PsxPickRequest&, std::string*) { return PSX_PICK_CANNOT_RUN; }

int psx_dialog_pick_file(const char*, const char*, std::string*) { return PSX_PICK_CANNOT_RUN; }

std::vector<std::string> psx_dialog_pick_arguments(const PsxPickRequest&) { return {}; }
