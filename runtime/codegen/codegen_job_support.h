// Small pieces every host job shares: a progress step sent when there is a
// callback, a failure sentence stored when there is a buffer, and a
// private scratch folder under the system's temporary folder that is
// removed with everything in it.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>

#include "codegen/codegen_generate.h"
#include "platform/psx_files.h"

inline void codegen_report(CodegenProgressFn fn, void* ctx, float fraction, const char* text)
{
    if (fn)
        fn(ctx, fraction, text);
}

inline int codegen_fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return 0;
}

struct CodegenScratchDir {
    std::filesystem::path path;
    // false when the folder cannot be made
    bool make(const char* prefix)
    {
        std::error_code ec;
        const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        return !ec && psx::create_private_dir(tmp, prefix, path);
    }
    ~CodegenScratchDir()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};
