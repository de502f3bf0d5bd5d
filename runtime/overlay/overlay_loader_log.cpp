// The loader's last-message buffer (emulation thread, or start-up's worker
// before the guest runs).
#include "overlay/overlay_loader_log.h"

#include <stdarg.h>
#include <stdio.h>

static char s_last_msg[OVERLAY_LOADER_MSG_SIZE];

void loader_log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(s_last_msg, sizeof s_last_msg, format, args);
    va_end(args);
}

const char* overlay_loader_last_msg(void) { return s_last_msg; }
