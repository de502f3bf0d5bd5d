// A scratch folder for one test: created empty under the system's temporary
// folder with a unique name and removed with everything in it when the
// object goes away, so no test leaves files behind.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace psxtest {

class TempDir {
public:
    explicit TempDir(const char* tag = "psx")
    {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
#ifdef _WIN32
        // no mkdtemp here: a random name, created only if it is new
        std::random_device rd;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path p = base / (std::string(tag) + "." + std::to_string(rd()));
            if (std::filesystem::create_directory(p, ec)) path_ = p;
        }
#else
        std::string tmpl = (base / (std::string(tag) + ".XXXXXX")).string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
#endif
        EXPECT_FALSE(path_.empty()) << "cannot create a scratch folder under " << base;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }
    std::string str(const std::string& rel = "") const { return rel.empty() ? path_.string() : (path_ / rel).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace psxtest
