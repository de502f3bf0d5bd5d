// game.toml frame: path handling, project root, parse errors, table order,
// the shared value readers; the identity table and the executable layout;
// the host path rules beneath them.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "config/config_toml.h"
#include "config/host_paths.h"
#include "config_fixture.h"

namespace {

using namespace cfgtest;
using KelvaniteV4::GameConfig;
using KelvaniteV4::load_game_config;

using Frame = Project;

// Both tables carry the same layout, so in the combined file the name is the one value that can
// show which table was read. The executable does not exist, which is fine because load address,
// text size and stack base come from keys.
TEST_F(Frame, ProgramTableReadsLikeGameAndGameWinsOverProgram)
{
    const std::string rest = "[deduzoiler]\nseeds = \"s\"\n";
    const std::string layout =
        "exe = \"a.exe\"\nload_address = \"80010000\"\ntext_size = \"800\"\nstack_base = \"0\"\n";
    const GameConfig g =
        load_game_config(write("g/game.toml", "[game]\nname = \"N\"\n" + layout + rest));
    const GameConfig p =
        load_game_config(write("p/game.toml", "[program]\nname = \"N\"\n" + layout + rest));
    EXPECT_EQ(p.name, g.name);
    EXPECT_EQ(p.load_address, g.load_address);
    // Sizes are hex text without a prefix: "800" gives 0x800, which is 2048.
    EXPECT_EQ(p.text_size, 0x800u);
    EXPECT_EQ(p.exe, g.exe);

    const GameConfig both = load_game_config(write(
        "b/game.toml", "[program]\nname = \"P\"\n" + layout + "[game]\nname = \"G\"\n" + layout + rest));
    EXPECT_EQ(both.name, "G");
}

// The working directory belongs to the whole process. Both loads must run between the two chdir
// calls, because a relative name is resolved against the directory current at that moment. The
// checks wait until the old directory is back, so a failed one cannot leave later tests in the
// wrong place.
TEST_F(Frame, RelativePathIsMadeAbsoluteFirst)
{
    game("");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    const GameConfig cfg = load_game_config("game.toml");
    const std::string missing = fault_file("nothere.toml");
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(cfg.config_path, root / "game.toml");
    EXPECT_EQ(missing, "game config not found: " + (root / "nothere.toml").string());
}

// Existence and readability fail with different messages. A folder called game.toml is present, so
// the "not found" text would mislead; the error has to come from opening it.
TEST_F(Frame, FolderPassesTheExistenceTestAndFailsToOpen)
{
    fs::create_directories(root / "sub" / "game.toml");
    const std::string msg = fault_file(root / "sub" / "game.toml");
    EXPECT_EQ(msg.find("game config not found"), std::string::npos) << msg;
    EXPECT_NE(msg.find("file open error"), std::string::npos) << msg;

    // A link is an entry too, even one that leads nowhere.
    fs::create_symlink(root / "nowhere.toml", root / "link.toml");
    // std::filesystem::exists follows links and reports false for a dangling one. This expectation
    // therefore holds only while the existence test looks at the directory entry itself.
    const std::string link = fault_file(root / "link.toml");
    EXPECT_EQ(link.find("game config not found"), std::string::npos) << link;
}

TEST_F(Frame, SyntaxErrorNamesTheFile)
{
    const std::string msg = fault("[widescreen\n");
    // rfind with start position 0 is a "begins with" test. The prefix and path are fixed here,
    // while the TOML library's wording after the colon is left open.
    EXPECT_EQ(msg.rfind("TOML syntax error in " + (root / "game.toml").string() + ": ", 0), 0u)
        << msg;
}

// Invalid UTF-8 is a syntax error with the file's path and the place, in
// every string form and outside strings, also deep inside a large file
// (the TOML library itself reads past its buffer on some of these).
TEST_F(Frame, InvalidUtf8IsASyntaxErrorWithPathAndLine)
{
    // In the large case the second line is five characters of "a = '", then 140000 of padding, so
    // the bad byte stands at column 5 + 140000 + 1 = 140006.
    const std::string pad(140000, 'x');
    // Lines and columns count from 1, and columns count bytes. The place reported is the first
    // byte of the bad sequence, even when a later byte spoils it: in ED A0 80, an encoded
    // surrogate, ED could start a valid character and A0 breaks the rule, yet ED at column 9 is
    // named.
    const struct {
        const char* name;
        std::string text, where;
    } cases[] = {
        {"literal", "a = '\xff'\n", "byte 0xFF at line 1, column 6"},
        {"multi-line literal", "a = '''\n\xc3'''\n", "byte 0xC3 at line 2, column 1"},
        {"basic", "[game]\nname = \"\xed\xa0\x80\"\n", "byte 0xED at line 2, column 9"},
        {"overlong", "# \xc0\xaf\n", "byte 0xC0 at line 1, column 3"},
        {"above U+10FFFF", "b = 1\n# \xf4\x90\x80\x80\n", "byte 0xF4 at line 2, column 3"},
        {"cut short at the end", "a = 1 # \xe2\x82", "byte 0xE2 at line 1, column 9"},
        {"large file", "# " + pad + "\na = '" + pad + "\xff'\n", "byte 0xFF at line 2, column 140006"},
    };
    for (const auto& c : cases) {
        write_bytes("game.toml", c.text);
        EXPECT_EQ(fault_file(root / "game.toml"),
                  "TOML syntax error in " + (root / "game.toml").string() + ": invalid UTF-8 " + c.where)
            << c.name;
    }
    // Well-formed multi-byte text still reads.
    const auto cfg = load("# \xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae\n");
    EXPECT_FALSE(cfg.config_path.empty());
}

TEST_F(Frame, MissingBlocksAndSeeds)
{
    // Complete as far as the [game] table goes, so the loads below that use it get past that step
    // and fail on [deduzoiler].
    const std::string g = "[game]\nname = \"N\"\nexe = \"a.exe\"\nload_address = \"0\"\n"
                          "text_size = \"10\"\n";
    EXPECT_EQ(fault_file(write("game.toml", "[deduzoiler]\nseeds = \"s\"\n")),
              at("missing [game] (or [program]) block"));
    EXPECT_EQ(fault_file(write("game.toml", g)), at("missing [deduzoiler] block"));
    // The strict key makes the table exist, which separates an absent block from a block without
    // its required field.
    EXPECT_EQ(fault_file(write("game.toml", g + "[deduzoiler]\nstrict = true\n")),
              at("[deduzoiler] missing 'seeds' field"));
}

// The order of the loading steps is visible to users through the message they get. Moving the
// [deduzoiler] check ahead of [netplay] would change the answer for this file.
TEST_F(Frame, EarliestStepWinsWhenSeveralFaultsArePresent)
{
    // A bad [netplay] is reported although [deduzoiler] is missing too.
    const std::string text = "[game]\nname = \"N\"\nexe = \"a.exe\"\nload_address = \"0\"\n"
                             "text_size = \"10\"\n[netplay]\nlocal_viewport = \"sideways\"\n";
    EXPECT_EQ(fault_file(write("game.toml", text)),
              "[netplay] local_viewport must be \"vertical_split\", got 'sideways'");
}

// The outer folder has both .git and the fixture's CMakeLists.txt, so the ordinary upward search
// would end at root. The licence file beside the config stops it at title, and the relative exe
// path follows that choice.
TEST_F(Frame, LicenceMarkerMakesTheConfigFolderTheRoot)
{
    fs::create_directories(root / ".git");
    write("title/licenses/kelvanite-LICENSE", "");
    const fs::path p = write("title/game.toml", kBaseGame);
    const GameConfig cfg = load_game_config(p);
    EXPECT_EQ(cfg.project_root, root / "title");
    EXPECT_EQ(cfg.exe, root / "title" / "game.exe");
    EXPECT_EQ(KelvaniteV4::find_project_root(p), root / "title");
}

TEST_F(Frame, RepositoryMarkerUpToEightFoldersUp)
{
    // root holds CMakeLists.txt (fixture); two folders down it is found.
    const GameConfig near = load_game_config(write("a/b/game.toml", kBaseGame));
    EXPECT_EQ(near.project_root, root);
    EXPECT_EQ(near.exe, root / "game.exe");
    // Relative paths hang on the project root, not on the config's folder: seeds.txt is looked for
    // in root, not in a/b.
    EXPECT_EQ(near.seeds, root / "seeds.txt");

    // F and 7 ancestors are looked at; root is the ninth folder.
    const fs::path deep = write("1/2/3/4/5/6/7/8/game.toml", kBaseGame);
    // Folders 8 down to 1 use up the eight looks without a marker, so the config's own folder
    // becomes the root.
    EXPECT_EQ(load_game_config(deep).project_root, root / "1/2/3/4/5/6/7/8");
    // One level less: folders 7 down to 1 are seven looks and root is the eighth, just inside the
    // limit.
    const fs::path eight = write("1/2/3/4/5/6/7/game.toml", kBaseGame);
    EXPECT_EQ(load_game_config(eight).project_root, root);

    // Each of the three markers counts, file or folder.
    fs::create_directories(root / "m" / "x" / ".gitignore");
    // Neither game.toml nor folder y has been created at this point, so the search has to work
    // from the path alone and cope with levels that do not exist.
    EXPECT_EQ(KelvaniteV4::find_project_root(root / "m/x/y/game.toml"), root / "m" / "x");
    write("m/x/y/.git", "gitdir: elsewhere");
    // The nearer marker wins: y now holds a .git file and is met before x with its .gitignore
    // folder.
    EXPECT_EQ(KelvaniteV4::find_project_root(root / "m/x/y/game.toml"), root / "m/x/y");
}

TEST(ConfigValues, ParseHex)
{
    // The accepted forms are those of stoul in base 16: leading blanks, a sign and a 0x prefix are
    // allowed, and reading stops at the first non-hex character. "1fzz" gives 0x1F, and "0x" gives
    // 0 because the zero counts as a digit. A minus wraps, so "-4" becomes 0xFFFFFFFC.
    struct Case {
        const char* text;
        uint32_t value;
    } ok[] = {
        {"80010000", 0x80010000u}, {"0x80010000", 0x80010000u}, {"  0x1f", 0x1Fu},
        {"0X1F", 0x1Fu},          {"1fzz", 0x1Fu},             {"-1", 0xFFFFFFFFu},
        {"-4", 0xFFFFFFFCu},      {"FFFFFFFF", 0xFFFFFFFFu},   {"0x", 0u},
        {"+10", 0x10u},
    };
    for (const Case& c : ok)
        EXPECT_EQ(KelvaniteV4::parse_hex(c.text, "f"), c.value) << c.text;

    // Where unsigned long has 64 bits, stoul itself accepts "0x100000000" and the nine-digit
    // "123456789", so the 32-bit limit needs its own check. That check must still let "-1"
    // through, whose 64-bit form is also above the limit.
    for (const char* bad : {"", "zz", "0x100000000", "   ", "-", "123456789"}) {
        try {
            KelvaniteV4::parse_hex(bad, "game.load_address");
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const std::runtime_error& e) {
            // stoul throws invalid_argument or out_of_range, and both are logic errors that this
            // catch would not take. They have to be turned into a runtime_error that names the
            // field and quotes the text as given.
            EXPECT_EQ(std::string(e.what()),
                      std::string("config field 'game.load_address': expected hex string, got '") +
                          bad + "' (stoul)");
        }
    }
}

// An unquoted 4096 is not converted: it could be meant as decimal or as hex digits. The library's
// own exception comes through, so callers cannot rely on the "config field" message for a wrong
// type.
TEST_F(Frame, HexKeyWrittenAsIntegerIsTheLibraryTypeError)
{
    const fs::path p = write("game.toml", "[game]\nname = \"N\"\nexe = \"a\"\nload_address = 4096\n"
                                          "text_size = \"10\"\n[deduzoiler]\nseeds = \"s\"\n");
    EXPECT_THROW(load_game_config(p), toml::type_error);
}

// Just the endings .exe and .bin are removed, in any letter case. std::filesystem's stem() would
// not do: it would cut "QXES_417.26" to "QXES_417" and leave ".exe" whole, where an empty stem is
// expected here.
TEST(ConfigValues, DeriveOutStem)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"QXES_417.26", "QXES_417.26"}, {"GAME.EXE", "GAME"}, {"game.Bin", "game"},
        {"x.exe", "x"},                 {".exe", ""},         {".bin", ""},
        {"exe", "exe"},                 {"a.ex", "a.ex"},     {"bin", "bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KelvaniteV4::derive_out_stem(c.in), c.out) << c.in;
}

// Parses from memory. The file name is a label for the library's error messages, and no such file
// is opened.
toml::value parse_text(const std::string& text)
{
    std::istringstream in(text);
    return toml::parse(in, "test.toml");
}

TEST(ConfigValues, TomlNumberAndTableReaders)
{
    const toml::value t = parse_text("i = 3\nf = 2.5\ns = \"x\"\nl = [\"1\", \"2\"]\n");
    EXPECT_EQ(KelvaniteV4::toml_number(t, "i"), 3.0);
    EXPECT_EQ(KelvaniteV4::toml_number(t, "f"), 2.5);
    try {
        KelvaniteV4::toml_number(t, "s");
        ADD_FAILURE() << "string accepted as number";
    } catch (const toml::type_error& e) {
        // The reader takes integers and floats, and its last attempt is the floating one, so a
        // string fails with the library message for as_floating.
        EXPECT_NE(std::string(e.what()).find("toml::value::as_floating(): "), std::string::npos);
    }
    EXPECT_THROW(KelvaniteV4::toml_number(t, "missing"), std::out_of_range);

    // The list starts with an entry to show that reading appends instead of replacing, and that an
    // absent key leaves the list as it was.
    std::vector<uint32_t> list = {7};
    KelvaniteV4::read_hex_list(t, "l", list);
    KelvaniteV4::read_hex_list(t, "absent", list);
    EXPECT_EQ(list, (std::vector<uint32_t>{7, 1, 2}));
    // A default is returned as given, without the positive check.
    EXPECT_EQ(KelvaniteV4::read_positive_u32(t, "absent", 0), 0u);
}

// ---- identity table and executable layout ----

using Identity = Project;

// The keys land in [game] and the next table header follows directly, so the argument must end
// with a newline.
std::string game_with(const std::string& keys)
{
    return "[game]\nname = \"N\"\n" + keys + "[deduzoiler]\nseeds = \"s\"\n";
}

// The arguments of make_exe are entry, load address, text size and stack, as the four checks show.
// A size from the header is rounded up, here 0x1E804 to 0x1F000.
TEST_F(Identity, LayoutFromTheExecutableHeader)
{
    write_bytes("game.exe", make_exe(0x80012340, 0x80010000, 0x1E804, 0x801FFF00));
    const GameConfig cfg = load_game_config(write("game.toml", game_with("exe = \"game.exe\"\n")));
    EXPECT_EQ(cfg.load_address, 0x80010000u);
    EXPECT_EQ(cfg.entry_pc, 0x80012340u);
    EXPECT_EQ(cfg.text_size, 0x1F000u);
    EXPECT_EQ(cfg.stack_base, 0x801FFF00u);

    write_bytes("page.exe", make_exe(0x80010000, 0x80010000, 0x1F000, 0));
    const GameConfig page = load_game_config(write("game.toml", game_with("exe = \"page.exe\"\n")));
    // A size already on the boundary stays; rounding must not add another step.
    EXPECT_EQ(page.text_size, 0x1F000u);
    EXPECT_EQ(page.stack_base, 0x801FFFF0u); // a zero header word means the default
}

// The choice between key and header is made per field. Three values come from keys, and the stack
// base, which has no key, still comes from the header.
TEST_F(Identity, KeysWinOverTheHeader)
{
    write_bytes("game.exe", make_exe(0x80012340, 0x80010000, 0x1E804, 0x801FFF00));
    const GameConfig cfg = load_game_config(write(
        "game.toml", game_with("exe = \"game.exe\"\nload_address = \"80020000\"\n"
                               "entry_pc = \"80020010\"\ntext_size = \"1E801\"\n")));
    EXPECT_EQ(cfg.load_address, 0x80020000u);
    EXPECT_EQ(cfg.entry_pc, 0x80020010u);
    EXPECT_EQ(cfg.text_size, 0x1E801u); // a key's size is kept exactly
    EXPECT_EQ(cfg.stack_base, 0x801FFF00u);
}

// Checking that the executable is absent is part of the test: the load succeeds without the file,
// so the values can only have come from the keys.
TEST_F(Identity, AllFourKeysNeedNoExecutable)
{
    const GameConfig cfg = load("");
    EXPECT_FALSE(fs::exists(cfg.exe));
    EXPECT_EQ(cfg.load_address, 0x80010000u);
    EXPECT_EQ(cfg.text_size, 0x1000u);
}

// Entry and stack are optional: without a usable header the entry falls back to the load address
// and the stack to its default. Load address and text size have no fallback and stop the load.
TEST_F(Identity, UnreadableHeaderFallsBackOrFails)
{
    write("junk.exe", "not an executable");
    const GameConfig cfg = load_game_config(write(
        "game.toml", game_with("exe = \"junk.exe\"\nload_address = \"80010000\"\n"
                               "text_size = \"800\"\n")));
    EXPECT_EQ(cfg.entry_pc, 0x80010000u);
    EXPECT_EQ(cfg.stack_base, 0x801FFFF0u);

    EXPECT_EQ(fault_file(write("game.toml", game_with("exe = \"junk.exe\"\ntext_size = \"800\"\n"))),
              "game.toml: missing 'load_address' in [game] and could not auto-detect from EXE "
              "header");
    // An executable that does not exist ends the same way as an unreadable one. The message says
    // [game] even when the keys were written under [program].
    EXPECT_EQ(fault_file(write("game.toml",
                               "[program]\nname = \"N\"\nexe = \"none.exe\"\n"
                               "load_address = \"80010000\"\n[deduzoiler]\nseeds = \"s\"\n")),
              "game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header");
    EXPECT_EQ(fault_file(write("game.toml", game_with("load_address = \"0\"\n"))),
              at("[game] missing 'exe' or 'rom' field"));
    // The name is the sole required key left out here, and its absence surfaces as out_of_range,
    // not as a message with the file's path.
    EXPECT_THROW(load_game_config(write("game.toml", "[game]\nexe = \"a\"\nload_address = \"0\"\n"
                                                     "text_size = \"1\"\n[deduzoiler]\nseeds=\"s\"\n")),
                 std::out_of_range);
}

// Precedence runs exe over rom and discs over disc. Relative entries are joined to the project
// root, absolute ones are kept, and an empty serial keeps its slot so the list stays in step with
// the discs.
TEST_F(Identity, ExeRomDiscsAndTexts)
{
    const std::string layout = "load_address = \"0\"\ntext_size = \"10\"\nstack_base = \"0\"\n"
                               "entry_pc = \"0\"\n";
    GameConfig cfg = load_game_config(write(
        "game.toml",
        game_with("exe = \"bin/a.exe\"\nrom = \"b.exe\"\n" + layout +
                  "discs = [\"d1.cue\", \"/abs/d2.cue\"]\ndisc = \"x.cue\"\n"
                  "disc_serials = [\"QXES_417.26\", \"\"]\ndisc_sha1 = \"ABCdef\"\n"
                  "players = 5\nid = \"QXES-41726\"\nregion = \"PAL\"\n")));
    EXPECT_EQ(cfg.exe, root / "bin" / "a.exe");
    ASSERT_EQ(cfg.discs.size(), 2u);
    EXPECT_EQ(cfg.discs[0], root / "d1.cue");
    EXPECT_EQ(cfg.discs[1], fs::path("/abs/d2.cue"));
    EXPECT_EQ(cfg.disc_serials, (std::vector<std::string>{"QXES_417.26", ""}));
    EXPECT_EQ(cfg.disc_sha1, "abcdef");
    EXPECT_EQ(cfg.players, 5);
    EXPECT_EQ(cfg.id, "QXES-41726");
    EXPECT_EQ(cfg.region, "PAL");
    EXPECT_FALSE(cfg.has_disc_crc);

    cfg = load_game_config(write("game.toml", game_with("rom = \"b.exe\"\n" + layout +
                                                        "discs = []\ndisc = \"x.cue\"\n"
                                                        "disc_crc = \"DEADBEEF\"\n")));
    EXPECT_EQ(cfg.exe, root / "b.exe");
    // An empty discs list still counts as given, so the single disc key is ignored. Testing for
    // emptiness instead of presence would bring x.cue back.
    EXPECT_TRUE(cfg.discs.empty());
    // The flag tells an absent checksum from a present one, which the number alone could not do if
    // the value were 0.
    EXPECT_TRUE(cfg.has_disc_crc);
    EXPECT_EQ(cfg.disc_crc, 0xDEADBEEFu);

    cfg = load_game_config(write("game.toml", game_with("rom = \"b.exe\"\n" + layout +
                                                        "disc = \"x.cue\"\nplayers = 0\n")));
    ASSERT_EQ(cfg.discs.size(), 1u);
    EXPECT_EQ(cfg.discs[0], root / "x.cue");
    EXPECT_EQ(cfg.players, 0);
}

// ---- host path rules ----

TEST(HostPaths, AbsoluteAndResolve)
{
    using KelvaniteV4::host_path_is_absolute;
    EXPECT_TRUE(host_path_is_absolute("/x/y"));
    EXPECT_TRUE(host_path_is_absolute("//server/share"));
    EXPECT_TRUE(host_path_is_absolute("\\\\server\\share"));
    EXPECT_FALSE(host_path_is_absolute("rel/x"));
    // Two backslashes with nothing after them name no server, so they do not count as absolute.
    EXPECT_FALSE(host_path_is_absolute("\\\\"));
    EXPECT_FALSE(host_path_is_absolute(""));
    EXPECT_EQ(KelvaniteV4::host_resolve("/base", "/abs/p"), fs::path("/abs/p"));
    EXPECT_EQ(KelvaniteV4::host_resolve("/base", "rel/p"), fs::path("/base/rel/p"));
    // A relative base is itself made absolute against the working directory, so the result is
    // absolute either way.
    EXPECT_EQ(KelvaniteV4::host_resolve("base", "p"), fs::absolute("base/p"));
}

// The token is the file name without folder and extension, cut after its last dash and put in
// upper case. "a-b-scph5501x.rom" gives "SCPH5501X", a name with no dash is used whole, and a path
// ending in a slash has no file name and gives an empty token.
TEST(HostPaths, BiosModelToken)
{
    EXPECT_EQ(KelvaniteV4::bios_model_token("bios/scph-1001.bin"), "1001");
    EXPECT_EQ(KelvaniteV4::bios_model_token("a-b-scph5501x.rom"), "SCPH5501X");
    EXPECT_EQ(KelvaniteV4::bios_model_token("plain.bin"), "PLAIN");
    EXPECT_EQ(KelvaniteV4::bios_model_token("dir/"), "");
}

} // namespace
