// Fixture mods trees for the catalog, state and selection tests: manifests
// written into <root>/<tree>/<id>/<version>/manifest.toml.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

namespace modtree {

inline void write_text(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string read_text(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A manifest of `id` and `version`; `body` holds its [[feature]] and other
// tables (none gives a legacy package). `top` goes among the package keys.
inline std::string manifest(const std::string& id, const std::string& version, const std::string& body = "",
                            const std::string& top = "")
{
    return "format_version = 11\nid = \"" + id + "\"\nversion = \"" + version + "\"\nname = \"" + id + "\"\n" + top +
           "[[target]]\ngame_id = \"*\"\n" + body;
}

inline std::string feature(const std::string& id, const std::string& extra = "")
{
    return "[[feature]]\nid = \"" + id + "\"\nname = \"" + id + "\"\n" + extra;
}

inline std::string requires_feature(const std::string& owner, const std::string& required,
                                    const std::string& extra = "")
{
    return "[[constraint]]\nfeature = \"" + owner + "\"\nkind = \"requires_feature\"\nrequires_feature = \"" +
           required + "\"\n" + extra;
}

inline std::string int_option(const std::string& feature, const std::string& id, int def)
{
    return "[[option]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\nlabel = \"" + id +
           "\"\ntype = \"integer\"\nmin = 0\nmax = 9\ndefault = " + std::to_string(def) + "\n";
}

inline void put(const std::filesystem::path& root, const std::string& tree, const std::string& id,
                const std::string& version, const std::string& text)
{
    write_text(root / tree / id / version / "manifest.toml", text);
}

} // namespace modtree
