// A scratch package folder holding a copy of the start-up probe as its
// executable, so that "beside the executable" is a folder the test owns.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace hostprobe {

namespace fs = std::filesystem;

// The em dash of the player-facing texts, in UTF-8.
inline const std::string kDash = "\xE2\x80\x94";

class Package {
public:
    // `sub` is the package's path below the scratch folder.
    explicit Package(const char* probe = HOST_PROBE, const std::string& sub = "pkg")
        : dir_("psx_pkg"), root_(dir_.path() / sub), exe_(root_ / "kelvanite")
    {
        fs::create_directories(root_);
        fs::copy_file(probe, exe_);
    }
    const fs::path& scratch() const { return dir_.path(); }
    const fs::path& root() const { return root_; }
    const fs::path& exe() const { return exe_; }

    psxtest::ProgramRun run(const std::vector<std::string>& args,
                            const std::map<std::string, std::optional<std::string>>& env = {},
                            const fs::path& cwd = {},
                            const std::optional<std::string>& argv0 = std::nullopt) const
    {
        return psxtest::run_program(exe_, args, env, cwd.empty() ? root_ : cwd, argv0);
    }

private:
    psxtest::TempDir dir_;
    fs::path root_;
    fs::path exe_;
};

// The value of the first "key=value" line of `out`; "<missing>" without one.
inline std::string value(const std::string& out, const std::string& key)
{
    const std::string want = key + "=";
    size_t pos = 0;
    while (pos < out.size()) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos)
            end = out.size();
        if (out.compare(pos, want.size(), want) == 0)
            return out.substr(pos + want.size(), end - pos - want.size());
        pos = end + 1;
    }
    return "<missing>";
}

inline void write_file(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline void write_file(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             std::streamsize(bytes.size()));
}

} // namespace hostprobe
