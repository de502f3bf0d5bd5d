// UTF-8 <-> UTF-16 for the Win32 side of the platform layer: the runtime
// keeps text in UTF-8, the wide Win32 calls take UTF-16.
#pragma once
#ifdef _WIN32
#include <string>

namespace psx_win32 {

// Invalid input converts as far as Windows can (bad sequences become U+FFFD).
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);
std::string narrow(const wchar_t* wide, size_t len);

// "<what>: <Windows' own message> (code N)." for GetLastError() values.
std::string error_text(const std::string& what, unsigned long code);

} // namespace psx_win32
#endif
