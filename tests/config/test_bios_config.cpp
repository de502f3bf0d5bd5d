// BIOS profile file: tables, defaults, ROM discovery by model token, and
// every message.
#include "config/bios_config.h"
#include "config_fixture.h"

namespace {

using namespace cfgtest;
using KelvaniteV4::BiosConfig;
using KelvaniteV4::load_bios_config;

// Profiles go to bios.toml in the inherited scratch root, so relative paths in them resolve
// against the same folder that the expectations are built from.
class Bios : public Project {
protected:
    fs::path profile(const std::string& text) { return write("bios.toml", text); }
    std::string bios_fault(const std::string& text)
    {
        // Catches std::exception, so parser and standard library errors come back as text as well
        // as the loader's own. An accepted profile fails the test and yields an empty string.
        try {
            load_bios_config(profile(text));
        } catch (const std::exception& e) {
            return e.what();
        }
        ADD_FAILURE() << "profile accepted";
        return {};
    }
    std::string at_bios(const std::string& rest) const
    {
        return (root / "bios.toml").string() + ": " + rest;
    }
};

// Leaves out entry_pc, id and the image table, so the defaults test can see what the loader fills
// in. The ROM it names is not created here.
const std::string kProgram = "[program]\nname = \"OpenBIOS\"\nrom = \"bios/OpenBIOS.BIN\"\n"
                             "load_address = \"BFC00000\"\ntext_size = \"80000\"\n";
// Holds the one required key of its table and leaves the table open: a key appended after it with
// no header belongs to [deduzoiler].
const std::string kDeduzoiler = "[deduzoiler]\nseeds = \"bios_seeds.txt\"\n";

TEST_F(Bios, MinimalProfileDefaults)
{
    const BiosConfig b = load_bios_config(profile(kProgram + kDeduzoiler));
    EXPECT_EQ(b.config_path, root / "bios.toml");
    // SetUp's empty CMakeLists.txt marks the scratch folder as the project root; relative paths
    // below are joined to it.
    EXPECT_EQ(b.project_root, root);
    EXPECT_EQ(b.name, "OpenBIOS");
    EXPECT_TRUE(b.id.empty());
    EXPECT_EQ(b.rom, root / "bios" / "OpenBIOS.BIN"); // missing ROM: kept as resolved
    EXPECT_EQ(b.load_address, 0xBFC00000u);
    // No entry_pc was given, so it takes the value of load_address.
    EXPECT_EQ(b.entry_pc, 0xBFC00000u);
    EXPECT_EQ(b.text_size, 0x80000u);
    EXPECT_TRUE(b.image_sha256.empty());
    EXPECT_FALSE(b.image_redistributable);
    EXPECT_EQ(b.seeds, root / "bios_seeds.txt");
    EXPECT_EQ(b.out_dir, root / "generated");
    EXPECT_TRUE(b.strict);
    EXPECT_EQ(b.out_stem, "OpenBIOS");
    EXPECT_TRUE(b.bios_vectors.empty());
    EXPECT_TRUE(b.install_slots.empty());
    EXPECT_EQ(b.shell_entry_phys, 0u);
    EXPECT_EQ(b.deliver_event_ret, 0u);
}

TEST_F(Bios, FullProfile)
{
    // Quoted numbers are hex with or without 0x, while bare ones are ordinary TOML integers:
    // "80000" means 0x80000, but table_count = 191 is decimal 191.
    const BiosConfig b = load_bios_config(profile(
        "[program]\nname = \"B\"\nid = \"ob\"\nexe = \"rom.bin\"\nload_address = \"BFC00000\"\n"
        "entry_pc = \"BFC00100\"\ntext_size = \"80000\"\n"
        "[program.image]\nsha256 = \"ABC\"\nredistributable = true\n"
        "[deduzoiler]\nseeds = \"/abs/seeds\"\nout_dir = \"gen/bios\"\nstrict = false\n"
        "out_stem = \"OB\"\n"
        "[[deduzoiler.bios_vectors]]\nram_addr = \"A0\"\nindex_reg = 9\n"
        "table_rom_addr = \"BFC10000\"\ntable_count = 191\n"
        "[[deduzoiler.bios_vectors]]\nram_addr = \"B0\"\nindex_reg = 9\n"
        "table_rom_addr = \"BFC10400\"\ntable_count = 94\ntable_ram_addr = \"200\"\n"
        "[[deduzoiler.bios_aliases]]\nram_addr = \"80001000\"\ntarget_key = \"BFC01000\"\n"
        "[deduzoiler.address_model]\nnormalize_mask = \"0x1fffffff\"\n"
        "[[deduzoiler.address_model.copy]]\nname = \"kernel\"\nrom_lo = \"BFC10000\"\n"
        "rom_hi = \"BFC20000\"\nram_lo = \"500\"\nruntime_base = \"0\"\ndispatch_key = \"ram\"\n"
        "kernel_bless = true\n"
        "[[deduzoiler.address_model.copy]]\nname = \"shell\"\nrom_lo = \"1\"\nrom_hi = \"2\"\n"
        "ram_lo = \"3\"\nruntime_base = \"4\"\ndispatch_key = \"rom\"\n"
        "[[deduzoiler.install_slots]]\nram_addr = \"80000080\"\n"
        "[[deduzoiler.install_slots]]\nram_addr = \"80000090\"\nlen = \"20\"\nresume = \"none\"\n"
        "[[deduzoiler.install_slots]]\nram_addr = \"800000A0\"\nresume = \"fallthrough\"\n"
        "[deduzoiler.runtime_exports]\nshell_entry_phys = \"30000\"\n"
        "deliver_event_ret = \"BFC05000\"\n"));
    EXPECT_EQ(b.id, "ob");
    // This profile names its image with 'exe' where the minimal one uses 'rom'; either key fills
    // the same field.
    EXPECT_EQ(b.rom, root / "rom.bin");
    EXPECT_EQ(b.entry_pc, 0xBFC00100u);
    // Kept in the capitals it was written in, and a three-digit value is accepted: loading neither
    // folds the case nor checks the length.
    EXPECT_EQ(b.image_sha256, "ABC");
    EXPECT_TRUE(b.image_redistributable);
    // An absolute path is taken as it stands; only relative ones such as out_dir are joined to the
    // root.
    EXPECT_EQ(b.seeds, fs::path("/abs/seeds"));
    EXPECT_EQ(b.out_dir, root / "gen" / "bios");
    EXPECT_FALSE(b.strict);
    EXPECT_EQ(b.out_stem, "OB");
    ASSERT_EQ(b.bios_vectors.size(), 2u);
    EXPECT_EQ(b.bios_vectors[0].ram_addr, 0xA0u);
    EXPECT_EQ(b.bios_vectors[0].index_reg, 9u);
    EXPECT_EQ(b.bios_vectors[0].table_count, 191u);
    // The first vector omits table_ram_addr, which then reads as 0; the second gives "200", which
    // is 0x200.
    EXPECT_EQ(b.bios_vectors[0].table_ram_addr, 0u);
    EXPECT_EQ(b.bios_vectors[1].table_ram_addr, 0x200u);
    ASSERT_EQ(b.bios_aliases.size(), 1u);
    EXPECT_EQ(b.bios_aliases[0].target_key, 0xBFC01000u);
    ASSERT_EQ(b.address_model_copies.size(), 2u);
    EXPECT_EQ(b.address_model_copies[0].name, "kernel");
    EXPECT_EQ(b.address_model_copies[0].ram_lo, 0x500u);
    // "ram" becomes 1 and "rom" becomes 0. The spelling is exact, as the fault for "RAM" further
    // down shows.
    EXPECT_EQ(b.address_model_copies[0].dispatch_ram, 1);
    EXPECT_EQ(b.address_model_copies[0].kernel_bless, 1);
    EXPECT_EQ(b.address_model_copies[1].dispatch_ram, 0);
    EXPECT_EQ(b.address_model_copies[1].kernel_bless, 0);
    ASSERT_EQ(b.install_slots.size(), 3u);
    // The first slot omits len and gets 16 bytes. The second gives "20", which is hex and so 32.
    EXPECT_EQ(b.install_slots[0].len, 16u);
    // An omitted resume gives 0. The texts map to numbers that do not follow the slot order here:
    // "none" is 2 and "fallthrough" is 1.
    EXPECT_EQ(b.install_slots[0].resume, 0u);
    EXPECT_EQ(b.install_slots[1].len, 32u);
    EXPECT_EQ(b.install_slots[1].resume, 2u);
    EXPECT_EQ(b.install_slots[2].resume, 1u);
    EXPECT_EQ(b.shell_entry_phys, 0x30000u);
    EXPECT_EQ(b.deliver_event_ret, 0xBFC05000u);
}

TEST_F(Bios, ProgramWinsOverGameAndGameAloneWorks)
{
    // With both tables present the name comes from [program]. The next profile has [game] alone
    // and loads from it.
    const BiosConfig both = load_bios_config(profile(
        kProgram + "[game]\nname = \"G\"\nrom = \"x\"\nload_address = \"0\"\ntext_size = \"0\"\n" +
        kDeduzoiler));
    EXPECT_EQ(both.name, "OpenBIOS");
    const BiosConfig game = load_bios_config(profile(
        "[game]\nname = \"G\"\nrom = \"x.bin\"\nload_address = \"0\"\ntext_size = \"4\"\n" +
        kDeduzoiler));
    EXPECT_EQ(game.name, "G");
    // The message names [program] although the table at fault is [game], because the two share one
    // set of messages.
    EXPECT_EQ(bios_fault("[game]\nname = \"G\"\nload_address = \"0\"\n" + kDeduzoiler),
              at_bios("[program] missing 'rom' or 'exe' field"));
}

TEST_F(Bios, Faults)
{
    // The escaped bytes are the UTF-8 form of a long dash, so the comparison does not depend on
    // the encoding of this source. The space after \x94 matters: a hex digit there would be read
    // as part of the escape.
    const std::string runtime_msg = at_bios(
        "a BIOS profile has no [runtime] block \xE2\x80\x94 it describes an image, not a "
        "preference. Runtime options belong in game.toml / settings.toml. (The BIOS-dependent HLE "
        "gating is expressed by [deduzoiler.runtime_exports]: shell_entry_phys enables the "
        "boot-skip, deliver_event_ret enables the kernel-call HLE tier.)");
    // The array entry stays open so that a case can append its own resume line.
    const std::string slot = "[[deduzoiler.install_slots]]\nram_addr = \"80000080\"\n";
    // Complete except for dispatch_key, which the case supplies.
    const std::string copy = "[[deduzoiler.address_model.copy]]\nname = \"k\"\nrom_lo = \"1\"\n"
                             "rom_hi = \"2\"\nram_lo = \"3\"\nruntime_base = \"4\"\n";
    // The [runtime] row has neither [program] nor [deduzoiler], yet must give the runtime message,
    // so that check has to run before the ones for missing tables. The hex row's message names the
    // field but has no path prefix.
    struct Case {
        const char* name;
        std::string text, message;
    } cases[] = {
        {"runtime before program", "[runtime]\n", runtime_msg},
        {"no program", kDeduzoiler, at_bios("missing [program] (or [game]) block")},
        {"no deduzoiler", kProgram, at_bios("missing [deduzoiler] block")},
        {"no seeds", kProgram + "[deduzoiler]\nstrict = true\n",
         at_bios("[deduzoiler] missing 'seeds' field")},
        {"mask", kProgram + kDeduzoiler + "[deduzoiler.address_model]\nnormalize_mask = "
                                          "\"0xFFFFFFFF\"\n",
         at_bios("address_model.normalize_mask must be 0x1FFFFFFF")},
        {"dispatch key", kProgram + kDeduzoiler + copy + "dispatch_key = \"RAM\"\n",
         at_bios("address_model.copy 'k': dispatch_key must be \"ram\" or \"rom\", got 'RAM'")},
        {"resume", kProgram + kDeduzoiler + slot + "resume = \"jump\"\n",
         at_bios("install_slots 0x80000080: resume must be \"jalr\", \"fallthrough\" or \"none\", "
                 "got 'jump'")},
        {"hex", kProgram + kDeduzoiler + "[[deduzoiler.bios_aliases]]\nram_addr = \"q\"\n"
                                         "target_key = \"0\"\n",
         "config field 'bios_aliases.ram_addr': expected hex string, got 'q' (stoul)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bios_fault(c.text), c.message) << c.name;

    const std::string syntax = bios_fault("[program]\nname = \"B\"\nrom = [\n");
    // rfind with position 0 is a prefix test: what follows the path is the parser's own wording
    // and is left unchecked.
    EXPECT_EQ(syntax.rfind("TOML syntax error in " + (root / "bios.toml").string() + ": ", 0), 0u)
        << syntax;
    try {
        // This file is never written. Its path ends the message instead of opening it, so
        // at_bios() does not fit, and an exception of another type would escape the catch and fail
        // the test.
        load_bios_config(root / "absent.toml");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "config file not found: " + (root / "absent.toml").string());
    }
    // No executable header fallback: load_address is simply required.
    EXPECT_THROW(load_bios_config(profile("[program]\nname = \"B\"\nrom = \"r\"\n"
                                          "text_size = \"4\"\n" + kDeduzoiler)),
                 std::out_of_range);
    // The appended key lands in [deduzoiler]. An integer where an array of tables is expected
    // surfaces as the TOML library's own type error, not as a configuration message.
    EXPECT_THROW(load_bios_config(profile(kProgram + kDeduzoiler + "bios_vectors = 3\n")),
                 toml::type_error);
    // The slot has a len but no ram_addr; a missing required key surfaces as std::out_of_range.
    EXPECT_THROW(load_bios_config(profile(kProgram + kDeduzoiler + "[[deduzoiler.install_slots]]\n"
                                                                    "len = \"4\"\n")),
                 std::out_of_range);
}

TEST_F(Bios, RomFoundByModelToken)
{
    // The named file is missing; a file of the same stem in other letters
    // with ".ROM" in capitals lies beside it.
    write("roms/SCPH-1001.ROM", "rom");
    // A decoy for the first lookup, since 5501 is not 1001. Later it serves as the file that does
    // exist.
    write("roms/other-5501.bin", "rom");
    const BiosConfig b = load_bios_config(profile(
        "[program]\nname = \"B\"\nrom = \"roms/scph-1001.bin\"\nload_address = \"BFC00000\"\n"
        "text_size = \"80000\"\n" + kDeduzoiler));
    // The result has the spelling found on disk. The extension differs as well as the case, so the
    // named file is missing even on a file system that ignores case.
    EXPECT_EQ(b.rom, root / "roms" / "SCPH-1001.ROM");

    // Found in the "bios" subfolder when the folder itself has none.
    write("roms/bios/dump-5502.bin", "rom");
    // The stems x and dump differ, so the match rests on 5502. The folder itself holds only 1001
    // and 5501 at this point, which sends the search on to the subfolder.
    EXPECT_EQ(KelvaniteV4::resolve_bios_rom(root / "roms" / "x-5502.bin"),
              root / "roms" / "bios" / "dump-5502.bin");
    // Another token only, no match: unchanged.
    EXPECT_EQ(KelvaniteV4::resolve_bios_rom(root / "roms" / "scph-7000.bin"),
              root / "roms" / "scph-7000.bin");
    // Existing file: itself. A folder: searched beside it. Empty: empty.
    EXPECT_EQ(KelvaniteV4::resolve_bios_rom(root / "roms" / "other-5501.bin"),
              root / "roms" / "other-5501.bin");
    EXPECT_EQ(KelvaniteV4::resolve_bios_rom(""), fs::path());
    // Not .bin or .rom: not a candidate.
    write("roms/scph-9000.txt", "x");
    // The number 9000 matches, so the extension alone rules the file out. A failed search is no
    // error: the requested path comes back.
    EXPECT_EQ(KelvaniteV4::resolve_bios_rom(root / "roms" / "a-9000.bin"),
              root / "roms" / "a-9000.bin");
}

} // namespace
