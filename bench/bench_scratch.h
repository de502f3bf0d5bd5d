// A scratch folder for one benchmark run: created empty under the system's
// temporary folder and removed with everything in it at the end.
#pragma once
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

struct BenchScratch {
    std::filesystem::path dir; // empty when none could be made
    explicit BenchScratch(const char* tag)
    {
        std::error_code ec;
        std::random_device rd;
        for (int i = 0; i < 100 && dir.empty(); i++) {
            const std::filesystem::path p =
                std::filesystem::temp_directory_path(ec) / (std::string(tag) + "." + std::to_string(rd()));
            if (std::filesystem::create_directory(p, ec)) dir = p;
        }
    }
    ~BenchScratch()
    {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    BenchScratch(const BenchScratch&) = delete;
    BenchScratch& operator=(const BenchScratch&) = delete;
};
