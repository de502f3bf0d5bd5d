// Warning and information boxes of start-up.
#include "host/launcher/launcher_warning.h"

#include "host/startup/session_flags.h"
#include "platform/psx_dialogs.h"

#include <cstdio>

namespace {

void tell(int kind, const char* title, const char* text)
{
    const char* t = title ? title : "";
    const char* x = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", t, x);
    // the text is already on standard error where no box can be shown
    if (!session_is_unattended() && psx_dialog_available())
        psx_dialog_message(kind, t, x);
}

} // namespace

void launcher_warning(const char* title, const char* text)
{
    tell(PSX_DIALOG_WARNING, title, text);
}

void launcher_info(const char* title, const char* text)
{
    tell(PSX_DIALOG_INFO, title, text);
}
