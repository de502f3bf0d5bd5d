// Folder opening for the launcher's pages, over the platform's URL call.
#include "launcher/launcher_open_folder.h"

#include <filesystem>
#include <system_error>

#include "launcher/launcher_artwork.h"
#include "platform/psx_sdl_url.h"
#include "platform/psx_sdl_video.h"

// Turns a folder path into a URL and hands it to the desktop, leaving the error text empty on
// success and filled by whichever step failed.
bool launcher_open_folder(const char* folder, bool make, std::string& error)
{
    error.clear();
    if (make && folder && *folder) {
        std::error_code ec;
        const std::string f(folder);
        // The bytes are taken as UTF-8 whatever the system's code page, and the error code
        // overload reports failures without throwing.
        std::filesystem::create_directories(std::filesystem::path(std::u8string(f.begin(), f.end())), ec);
    }
    std::string url;
    if (!launcher_directory_url(folder, url, error)) return false;
    if (psx_sdl_open_url(url.c_str())) return true;
    const char* why = psx_sdl_get_error();
    // Falls back to a fixed text, so a refused open still gives a reason.
    error = why && *why ? why : "The system folder opener failed.";
    return false;
}
