// A scratch folder the program can boot the demo from: a copy of the
// program, the stand-in BIOS, the demo disc and the game.toml naming them.
#pragma once
#include <filesystem>
#include <fstream>

namespace psxtest {

struct DemoFolder {
    std::filesystem::path program, exe, cue;
};

inline DemoFolder demo_folder(const std::filesystem::path& dir, const std::filesystem::path& program,
                              const std::filesystem::path& bin_dir)
{
    namespace fs = std::filesystem;
    DemoFolder d{dir / "kelvanite", dir / "demo" / "KLVN_000.01", dir / "demo" / "kelvanite_demo.cue"};
    fs::copy_file(program, d.program);
    fs::create_directories(dir / "bios");
    fs::copy_file(bin_dir / "bios" / "OpenBIOS.BIN", dir / "bios" / "OpenBIOS.BIN");
    fs::copy(bin_dir / "demo", dir / "demo", fs::copy_options::recursive);
    std::ofstream(dir / "game.toml") << "[game]\nname = \"Kelvanite Demo\"\nid = \"KLVN-00001\"\nexe = \""
                                     << d.exe.string() << "\"\ndiscs = [\"" << d.cue.string()
                                     << "\"]\n[deduzoiler]\nseeds = \"seeds.txt\"\n";
    return d;
}

} // namespace psxtest
