// A scratch folder that is also the working folder for one test (the
// launcher writes its remembered choices under bare names there), and a
// zeroed model on the heap for the operations that need no host records.
#pragma once
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "launcher/launcher_model.h"
#include "support/temp_dir.h"

namespace lntest {

struct WorkIn {
    psxtest::TempDir dir;
    std::filesystem::path before = std::filesystem::current_path();
    explicit WorkIn(const char* tag) : dir(tag) { std::filesystem::current_path(dir.path()); }
    ~WorkIn() { std::filesystem::current_path(before); }
    std::string file(const std::string& name, const std::string& bytes = "x") const
    {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir.str(name);
    }
};

inline std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The operations only look at the profile's disc flag and name.
inline const LauncherSystemProfile* disc_profile()
{
    static LauncherSystemProfile p = [] {
        LauncherSystemProfile q;
        memset(&q, 0, sizeof q);
        q.id = "psx";
        q.disc_based = 1;
        q.max_players = 8;
        return q;
    }();
    return &p;
}

inline std::unique_ptr<LauncherModel> disc_model()
{
    auto m = std::make_unique<LauncherModel>();
    memset(m.get(), 0, sizeof *m);
    m->profile = disc_profile();
    m->title = "Game";
    m->subtitle = "";
    m->disc_selected = -1;
    m->job_progress = -1.0f;
    return m;
}

} // namespace lntest
