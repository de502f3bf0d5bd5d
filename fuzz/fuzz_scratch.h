// One scratch folder per fuzz process, for targets that must hand their
// input to code that opens files: created under the system's temporary
// folder and removed with everything in it at exit.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

struct FuzzScratch {
    std::filesystem::path dir;
    explicit FuzzScratch(const char* tag)
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::random_device rd;
        for (int i = 0; i < 100 && dir.empty(); i++) {
            const std::filesystem::path p = base / (std::string(tag) + "." + std::to_string(rd()));
            if (std::filesystem::create_directory(p, ec)) dir = p;
        }
        if (dir.empty()) abort();
    }
    // The input as the file dir/name (replaced), for parsers that take a path.
    std::filesystem::path write(const char* name, const uint8_t* data, size_t size) const
    {
        const std::filesystem::path p = dir / name;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        if (size) out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) abort();
        return p;
    }
    ~FuzzScratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;
};
