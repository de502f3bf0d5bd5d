// Manifest snippets with the reader's verdict on each: "ok", the exact
// message after "<path>: ", or "toml:" followed by a word of the TOML
// library's own message. Shared by the reader's tests and the seeds of its
// fuzz target.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace modcases {

struct ManifestCase {
    std::string name;
    std::string text;
    std::string expect;
    // files written beside manifest.toml: name, content
    std::vector<std::pair<std::string, std::string>> files = {};
};

inline const std::string kDisc = std::string(64, 'd');

inline std::string head(long long fv, const std::string& extra = "")
{
    return "format_version = " + std::to_string(fv) + "\nid = \"pkg\"\nversion = \"1.0.0\"\nname = \"Pkg\"\n" + extra;
}
inline std::string target() { return "[[target]]\ngame_id = \"SLUS-00001\"\ndisc_sha256 = \"" + kDisc + "\"\n"; }
// A package without [[feature]] (everything belongs to "legacy").
inline std::string legacy(long long fv, const std::string& body, const std::string& top = "")
{
    return head(fv, top) + target() + body;
}
// A package with the feature "main" (and "other").
inline std::string featured(long long fv, const std::string& body, const std::string& top = "")
{
    return head(fv, top) + target() + "[[feature]]\nid = \"main\"\nname = \"Main\"\n" +
           "[[feature]]\nid = \"other\"\nname = \"Other\"\n" + body;
}
inline std::string int_option(const std::string& feature, const std::string& id, long long min, long long max,
                              long long step, long long def, const std::string& label = "")
{
    return "[[option]]\n" + (feature.empty() ? "" : "feature = \"" + feature + "\"\n") + "id = \"" + id +
           "\"\nlabel = \"" + (label.empty() ? id : label) + "\"\ntype = \"integer\"\nmin = " + std::to_string(min) +
           "\nmax = " + std::to_string(max) + "\nstep = " + std::to_string(step) +
           "\ndefault = " + std::to_string(def) + "\n";
}
inline std::string bool_option(const std::string& feature, const std::string& id, const std::string& extra = "")
{
    return "[[option]]\n" + (feature.empty() ? "" : "feature = \"" + feature + "\"\n") + "id = \"" + id +
           "\"\nlabel = \"" + id + "\"\ntype = \"boolean\"\n" + extra;
}
inline std::string exe_patch(const std::string& address, const std::string& expected, const std::string& rest,
                             const std::string& feature = "main")
{
    return "[[patch]]\nfeature = \"" + feature + "\"\ntarget = \"main_exe\"\naddress = " + address +
           "\nexpected = \"" + expected + "\"\n" + rest;
}
inline std::string replace_from(const std::string& option, const std::string& encoding, const std::string& extra = "")
{
    return "replace_from = { option = \"" + option + "\", encoding = \"" + encoding + "\"" + extra + " }\n";
}
// A [[overlay]] of feature "main" with a package file as payload.
inline std::string file_overlay(const std::string& file, const std::string& sha, const std::string& extra = "")
{
    return "[[overlay]]\nfeature = \"main\"\ntarget = \"disc_user\"\noffset = 4096\nfile = \"" + file +
           "\"\nsha256 = \"" + sha + "\"\n" + extra;
}
// LUI r2, 0x1234 / ORI r2, r2, 0x5678 as little-endian bytes.
inline const char* kLuiOri = "3412023C 78564234";

std::vector<ManifestCase> manifest_cases();

// dir/manifest.toml with `text`, and the files beside it; the manifest path.
inline std::filesystem::path write_package(const std::filesystem::path& dir, const std::string& text,
                                           const std::vector<std::pair<std::string, std::string>>& files = {})
{
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "manifest.toml", std::ios::binary) << text;
    for (const auto& f : files) {
        std::filesystem::create_directories((dir / f.first).parent_path());
        std::ofstream(dir / f.first, std::ios::binary) << f.second;
    }
    return dir / "manifest.toml";
}

} // namespace modcases
