// Win32 implementation of the thread properties. Thread names need
// SetThreadDescription (Windows 10 1607 and later), looked up at run time so
// older systems still start; priorities are Windows' own levels, negated so
// that here too a higher value is a lower priority.
#include "psx_thread.h"

#include "platform/psx_win32_text.h"

#include <windows.h>

namespace {

using SetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

SetDescriptionFn set_description()
{
    static const SetDescriptionFn fn = [] {
        HMODULE k = GetModuleHandleW(L"kernel32.dll");
        return k ? reinterpret_cast<SetDescriptionFn>(
                       reinterpret_cast<void*>(GetProcAddress(k, "SetThreadDescription")))
                 : nullptr;
    }();
    return fn;
}

} // namespace

int psx_thread_set_name(const char* name)
{
    if (!name) return 0;
    SetDescriptionFn fn = set_description();
    if (!fn) return 0;
    return SUCCEEDED(fn(GetCurrentThread(), psx_win32::widen(name).c_str())) ? 1 : 0;
}

int psx_thread_priority(void)
{
    const int p = GetThreadPriority(GetCurrentThread());
    return p == THREAD_PRIORITY_ERROR_RETURN ? 0 : -p;
}

int psx_thread_lower_priority(void)
{
    const int now = GetThreadPriority(GetCurrentThread());
    if (now == THREAD_PRIORITY_ERROR_RETURN) return 0;
    // "below normal", never idle
    const int target = now > THREAD_PRIORITY_BELOW_NORMAL ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_LOWEST;
    if (now <= THREAD_PRIORITY_LOWEST) return 1;
    return SetThreadPriority(GetCurrentThread(), target) ? 1 : 0;
}
