// The generate command: the title's boot executable read from the player's
// disc and translated in place of the build's. The disc is read by the
// runtime's own reader and boot rule, so generate translates exactly the
// program the stand-in BIOS would boot from that disc.
#include "cg_generate.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "cg_game_files.h"
#include "cg_image.h"
#include "config/game_config.h"
#include "devices/disc/disc_boot_file.h"
#include "devices/disc/disc_iso_reader.h"

namespace fs = std::filesystem;

namespace {

// The largest boot executable taken: the console's RAM and its header.
constexpr uint32_t kExeMax = 2048 + 2 * 1024 * 1024;

std::string json_text(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Sends progress in one of two forms, chosen by json. Each call writes a whole line and flushes,
// so a program reading through a pipe sees a step when it starts and not when the buffer fills.
struct Reporter {
    bool json = false;
    void phase(const char* phase, double pct, const std::string& message) const
    {
        // The phase name goes in unescaped, so it must be a plain literal. Despite its name, pct
        // is a fraction: callers pass 0.05 up to 1.0.
        if (json)
            std::printf("{\"event\":\"phase\",\"phase\":\"%s\",\"pct\":%.2f,\"message\":\"%s\"}\n", phase, pct,
                        json_text(message).c_str());
        else
            std::printf("psx_codegen: %s\n", message.c_str());
        std::fflush(stdout);
    }
    void log(const std::string& message) const
    {
        if (json)
            std::printf("{\"event\":\"log\",\"message\":\"%s\"}\n", json_text(message).c_str());
        else
            std::printf("psx_codegen: %s\n", message.c_str());
        std::fflush(stdout);
    }
    // Hands back the code it is given, so a caller can report and return in one statement. The
    // plain message goes to standard error in both modes; the JSON event is added on standard
    // output.
    int fail(int code, const std::string& message) const
    {
        if (json) {
            std::printf("{\"event\":\"error\",\"message\":\"%s\"}\n", json_text(message).c_str());
            std::fflush(stdout);
        }
        std::fprintf(stderr, "psx_codegen: generate: %s\n", message.c_str());
        return code;
    }
};

std::string utf8(const fs::path& p)
{
    return reinterpret_cast<const char*>(p.u8string().c_str());
}

// Compares file names as a disc writes them: the version after ';' is cut and case is ignored, so
// "game.exe;1" equals "GAME.EXE". The arguments are copies because both are changed in place.
bool same_name(std::string a, std::string b)
{
    for (std::string* s : {&a, &b}) {
        const size_t v = s->find(';');
        if (v != std::string::npos)
            s->resize(v);
        // The unsigned cast is needed because toupper is undefined for negative values other than
        // EOF.
        for (char& c : *s)
            c = char(std::toupper((unsigned char)c));
    }
    return a == b;
}

// The split the build made: NAME_full_00.cpp, _01, ... present in a row.
unsigned files_in_place(const fs::path& dir, const std::string& prefix)
{
    // Counting stops at the first gap: with 00, 01 and 03 present the answer is 2. With none
    // present it is 1, so there is always a file to write.
    unsigned n = 0;
    std::error_code ec;
    while (n < 1000) {
        const std::string num = (n < 10 ? "0" : "") + std::to_string(n);
        if (!fs::is_regular_file(dir / (prefix + "_full_" + num + ".cpp"), ec))
            break;
        ++n;
    }
    return n ? n : 1;
}

// "demo_dispatch.cpp" -> "demo"; empty when the name has no such ending.
std::string prefix_of_marker(const std::string& marker)
{
    const std::string name = utf8(fs::path(marker).filename());
    for (const char* end : {"_dispatch.cpp", "_dispatch.c"}) {
        const size_t n = std::strlen(end);
        // Strictly longer, so a bare "_dispatch.cpp" yields no prefix instead of an empty name
        // that looks valid.
        if (name.size() > n && name.compare(name.size() - n, n, end) == 0)
            return name.substr(0, name.size() - n);
    }
    return {};
}

int usage()
{
    std::fprintf(stderr, "usage: psx_codegen generate --project-root DIR --config GAME_TOML --disc IMAGE\n"
                         "                   [--bios FILE] [--gen-marker NAME] [--json-progress]\n");
    return 2;
}

} // namespace

// Runs the command from arguments to written files: configuration, output name, disc, boot
// program, image, translation. Each stage returns at its first failure, so nothing is written
// until the disc has been matched and its program parsed. Only the configuration load is guarded
// against exceptions.
int cg_generate_main(int argc, char** argv)
{
    std::map<std::string, std::string> opt;
    Reporter rep;
    // Starts at 2, after the program name and the command word.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json-progress") {
            rep.json = true;
        } else if ((a == "--project-root" || a == "--config" || a == "--disc" || a == "--bios" ||
                    a == "--gen-marker") &&
                   i + 1 < argc) {
            // Takes the next argument as the value, whatever it looks like; a repeated option
            // keeps the last one. An option at the very end without a value falls through to
            // usage.
            opt[a] = argv[++i];
        } else {
            return usage();
        }
    }
    // Indexing the map creates an empty entry for an option not given, so absent and empty are
    // treated alike here and below.
    if (opt["--config"].empty() || opt["--disc"].empty())
        return usage();

    rep.phase("config", 0.05, "Reading the title configuration");
    KelvaniteV4::GameConfig cfg;
    try {
        cfg = KelvaniteV4::load_game_config(opt["--config"]);
    } catch (const std::exception& e) {
        return rep.fail(1, e.what());
    }
    // An explicit marker wins over the configuration's stem. Both go through the same function, so
    // the prefix is derived in one way.
    const std::string prefix = prefix_of_marker(opt["--gen-marker"].empty() ? cfg.out_stem + "_dispatch.cpp"
                                                                            : opt["--gen-marker"]);
    if (prefix.empty())
        return rep.fail(2, "no generated-code name: give --gen-marker NAME_dispatch.cpp");

    rep.phase("disc", 0.10, "Reading the disc");
    PS1::ISOReader disc;
    if (!disc.Open(opt["--disc"]))
        return rep.fail(3, "the disc image cannot be read: " + opt["--disc"]);
    KelvaniteV4::DiscBootFile boot;
    // Each result other than found ends the command with exit code 3, the code for a disc that
    // does not fit.
    switch (KelvaniteV4::find_disc_boot_file(disc, boot)) {
    case KelvaniteV4::DiscBootResult::found:
        break;
    case KelvaniteV4::DiscBootResult::no_boot_line:
        return rep.fail(3, "the disc's SYSTEM.CNF names no boot program");
    case KelvaniteV4::DiscBootResult::not_found:
        return rep.fail(3, "the disc's boot program " + boot.path + " is not on the disc");
    case KelvaniteV4::DiscBootResult::unreadable:
        return rep.fail(3, "the disc has no readable ISO 9660 volume");
    }
    const std::string expected = utf8(cfg.exe.filename());
    // When the configuration names no executable the comparison is skipped and any boot program
    // goes on.
    if (!expected.empty() && !same_name(boot.name, expected))
        return rep.fail(3, "the disc boots " + boot.name + "; this project is made for " + expected);
    // Checked before the buffer is allocated, because the size comes from the disc. The limit is
    // 2048 + 2097152 = 2099200 bytes.
    if (boot.size > kExeMax)
        return rep.fail(3, "the disc's boot program " + boot.name + " is larger than the console's memory");
    std::vector<uint8_t> bytes(boot.size);
    std::vector<uint8_t> sector(2048);
    // Reads whole sectors through a separate buffer, so the last one cannot run past the end of
    // bytes. A size of 5000 takes three sectors, and the third supplies 904 bytes.
    for (uint32_t at = 0; at < boot.size; at += 2048) {
        if (!disc.ReadSector(boot.lba + at / 2048, sector.data()))
            return rep.fail(3, "sector " + std::to_string(boot.lba + at / 2048) + " of " + boot.name +
                                   " cannot be read");
        const uint32_t n = boot.size - at < 2048 ? boot.size - at : 2048;
        std::memcpy(bytes.data() + at, sector.data(), n);
    }
    CgImage image;
    std::string error;
    // A bad header counts as a wrong disc, hence code 3 and not 1.
    if (!cg_image_from_exe_bytes(bytes, image, error))
        return rep.fail(3, boot.name + ": " + error);
    rep.log("boot program " + boot.name + " (" + std::to_string(boot.size) + " bytes)");
    if (!opt["--bios"].empty())
        rep.log("BIOS " + opt["--bios"] + ": its module is built when the program starts with it");

    CgGameOutput out;
    out.out_dir = utf8(cfg.out_dir);
    out.prefix = prefix;
    // Must be counted before writing. Using the same split replaces every numbered file in the run
    // and leaves no old one behind to be compiled with the new ones.
    out.files = files_in_place(cfg.out_dir, prefix);
    rep.phase("translate", 0.30, "Translating " + boot.name);
    if (!cg_write_game_files(image, out, error))
        return rep.fail(1, error);
    // The added one is the dispatch file.
    rep.phase("done", 1.0, "Generated " + std::to_string(out.files + 1) + " files in " + out.out_dir);
    if (rep.json) {
        // Sent only on success; a failed run ends with the error event instead.
        std::printf("{\"event\":\"result\",\"ok\":true}\n");
        std::fflush(stdout);
    }
    return 0;
}
