// Text conversions and error messages shared by the Win32 platform units.
#include "platform/psx_win32_text.h"

#include <windows.h>

namespace psx_win32 {

// Converts in two calls: the first has no output buffer and returns the UTF-16 length, the second
// fills a string of that size. The byte count is passed explicitly, so no terminator is counted:
// the two bytes of "é" give n = 1.
std::wstring widen(const std::string& utf8)
{
    // MultiByteToWideChar treats a zero length as an error, so empty text is answered before the
    // call.
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* wide, size_t len)
{
    if (!wide || len == 0)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, int(len), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, int(len), out.data(), n, nullptr, nullptr);
    return out;
}

std::string narrow(const std::wstring& wide)
{
    return narrow(wide.data(), wide.size());
}

std::string error_text(const std::string& what, unsigned long code)
{
    wchar_t* msg = nullptr;
    // With ALLOCATE_BUFFER, Windows allocates the text and stores its address in msg, hence the
    // cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, since no
    // arguments are supplied.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&msg), 0, nullptr);
    std::string text = n && msg ? narrow(msg, n) : std::string();
    if (msg)
        LocalFree(msg);
    // System messages end in a full stop and a line break, which would land mid-sentence: "Access
    // is denied.\r\n" for code 5 becomes "open: Access is denied (code 5)."
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "error";
    return what + ": " + text + " (code " + std::to_string(code) + ").";
}

} // namespace psx_win32
