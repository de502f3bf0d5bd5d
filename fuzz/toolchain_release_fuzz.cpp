// The latest release's answer as the update check reads it (the API's
// JSON or the release page's final address): the tag is a short text
// without quotes or line ends, and only what the answer held.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "codegen/codegen_toolchain_release.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size < 8191 ? size : 8191);
    const std::string tag = codegen_release_tag_in(text);
    if (tag.size() > 63 || tag.find_first_of("\"\r\n") != std::string::npos) abort();
    if (!tag.empty() && text.find(tag) == std::string::npos) abort();
    return 0;
}
