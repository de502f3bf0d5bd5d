// Generate against a stand-in generator that prints the progress protocol
// and ends with the exit code under test; the BIOS a generate hands over;
// the scheduled rebuild and the relaunch into the built program, on
// scratch projects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codegen/codegen_generate.h"
#include "codegen/codegen_host.h"
#include "codegen/codegen_sidecar.h"
#include "core/crc32.h"
#include "platform/psx_process.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text, bool exec = false)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    if (exec)
        fs::permissions(p, fs::perms::owner_all);
}

struct Seen {
    std::vector<float> fractions;
    std::vector<std::string> texts;
};
void on_progress(void* ctx, float f, const char* text)
{
    auto* s = static_cast<Seen*>(ctx);
    s->fractions.push_back(f);
    s->texts.push_back(text ? text : "(null)");
}

struct GenerateFixture : ::testing::Test {
    psxtest::TempDir dir{"codegen_generate"};
    fs::path root;
    void SetUp() override
    {
        root = dir.path() / "proj";
        write(root / "bin/game.toml", "[game]\n");
        write(root / "CMakeCache.txt", "");
        psxtest::set_switch("KELVANITE_PROJECT_ROOT", root.c_str());
        psxtest::set_switch("KELVANITE_BUILD_DIR", nullptr);
        codegen_host_reset();
        codegen_host_state().exe_dir = (dir.path() / "exe").string();
        // the scratch folder lies in the system's temporary folder, which
        // the preflight refuses: the temporary folder is one beside it here
        const char* tmp = std::getenv("TMPDIR");
        saved_tmp = tmp ? tmp : "";
        had_tmp = tmp != nullptr;
        fs::create_directories(dir.path() / "tmp");
        setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
        // the set-up choices are also written to the working folder: the
        // scratch folder stands in for it, so no disc.cfg is left behind
        saved_cwd = fs::current_path();
        fs::current_path(dir.path());
    }
    std::string saved_tmp;
    bool had_tmp = false;
    fs::path saved_cwd;
    void TearDown() override
    {
        fs::current_path(saved_cwd);
        if (had_tmp)
            setenv("TMPDIR", saved_tmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        psxtest::set_switch("KELVANITE_PROJECT_ROOT", nullptr);
        codegen_host_reset();
    }
    // The generator: records its arguments, prints `output`, exits `code`.
    void generator(const std::string& output, int code)
    {
        write(root / "args.txt", "");
        write(root / "tools/psx_codegen",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (root / "args.txt").string() + "\"\ncat <<'OUT'\n" + output +
                  "\nOUT\nexit " + std::to_string(code) + "\n",
              true);
        ASSERT_EQ(codegen_host_prepare(&kCodegenConfig), 1);
    }
};

TEST_F(GenerateFixture, ExitCodesGiveTheirSentences)
{
    struct Case {
        const char* output;
        int code;
        const char* error; // empty: success
    };
    const Case cases[] = {
        {R"({"event":"phase","phase":"verify","message":"Verifying the disc","pct":0.1})", 0, ""},
        {"", 3, "Disc verification failed (wrong dump)."},
        {R"({"event":"error","message":"boot file SLUS_000.00 is not the expected dump"})", 3,
         "Disc verification failed: boot file SLUS_000.00 is not the expected dump"},
        {"Traceback (most recent call last):\nsomething else", 1,
         "kelvanite generate failed (exit 1): Traceback (most recent call last):"},
        {"last words", 7, "kelvanite generate failed (exit 7): last words"},
    };
    const std::string disc = (dir.path() / "game.cue").string();
    for (const Case& c : cases) {
        generator(c.output, c.code);
        Seen seen;
        std::string error;
        const int ok = codegen_generate(disc.c_str(), on_progress, &seen, &error);
        EXPECT_EQ(ok, *c.error ? 0 : 1) << c.output;
        EXPECT_EQ(error, c.error);
        ASSERT_FALSE(seen.texts.empty());
        EXPECT_EQ(seen.texts.front(), "Starting kelvanite generate\xE2\x80\xA6");
        std::string stamp;
        EXPECT_EQ(codegen_read_line_file((root / ".kelvanite_last_generate").string(), &stamp), ok == 1);
        if (ok) {
            EXPECT_EQ(seen.texts.back(), "Generate complete");
            EXPECT_FLOAT_EQ(seen.fractions[1], 0.1f);
            EXPECT_EQ(seen.texts[1], "Verifying the disc");
        }
        fs::remove(root / ".kelvanite_last_generate");
    }
    // the words the generator was given: no shell, the disc as one word
    std::ifstream args(root / "args.txt");
    std::vector<std::string> words;
    for (std::string w; std::getline(args, w);)
        words.push_back(w);
    const std::vector<std::string> want = {"generate", "--project-root", root.string(), "--config",
                                           (root / "bin/game.toml").string(), "--disc", disc, "--gen-marker",
                                           "demo_dispatch.cpp", "--json-progress"};
    EXPECT_EQ(words, want);
    // the disc is remembered for the launcher and the next start
    std::string saved;
    EXPECT_TRUE(codegen_read_line_file((root / "disc.cfg").string(), &saved));
    EXPECT_EQ(saved, disc);
}

TEST_F(GenerateFixture, RefusalsBeforeTheGeneratorRuns)
{
    std::string error;
    EXPECT_EQ(codegen_generate("x.cue", nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Local codegen tools are not available.");
    generator("", 0);
    EXPECT_EQ(codegen_generate("", nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "No disc selected.");
    // a project inside the temporary folder, even a writable one
    setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(codegen_generate("x.cue", nullptr, nullptr, &error), 0);
    EXPECT_EQ(error.rfind("This game is running from a temporary folder (" + root.string() + ")", 0), 0u) << error;
    setenv("TMPDIR", (dir.path() / "tmp").c_str(), 1);
    codegen_host_state().wizard_bios = (dir.path() / "gone.bin").string();
    EXPECT_EQ(codegen_generate("x.cue", nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Staged BIOS not found: " + (dir.path() / "gone.bin").string());
}

TEST_F(GenerateFixture, BiosForGenerate)
{
    generator("", 0);
    CodegenHostState& st = codegen_host_state();
    std::string bios, error;
    // a "bios.cfg" naming a missing file is a decline: no search
    write(root / "bios" / "scph1001.bin", std::string(524288, '\0'));
    write(root / "bios.cfg", (dir.path() / "missing.bin").string() + "\n");
    ASSERT_EQ(codegen_bios_for_generate(&bios, &error), 1);
    EXPECT_EQ(bios, "");
    // a remembered one that exists is used
    const fs::path mine = dir.path() / "mine.bin";
    write(mine, "bios");
    write(root / "bios.cfg", mine.string() + "\n");
    ASSERT_EQ(codegen_bios_for_generate(&bios, &error), 1);
    EXPECT_EQ(bios, mine.string());
    // an explicit empty choice deletes every bios.cfg and searches nothing
    st.wizard_bios.clear();
    codegen_persist_setup(nullptr, "");
    EXPECT_FALSE(fs::exists(root / "bios.cfg"));
    ASSERT_EQ(codegen_bios_for_generate(&bios, &error), 1);
    EXPECT_EQ(bios, "");
    // with nothing remembered, a 512 KiB file of another CRC is passed over
    st.wizard_bios_explicit = 0;
    ASSERT_EQ(codegen_bios_for_generate(&bios, &error), 1);
    EXPECT_EQ(bios, "");
}

// A 512 KiB image whose CRC-32 is the expected retail BIOS's: zeros with
// four bytes that steer the CRC there.
std::string retail_bios_image()
{
    uint32_t table[256], inverse[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
        inverse[c >> 24] = i;
    }
    std::string image(524288, '\0');
    const uint32_t state = crc32_compute(image.data(), image.size() - 4) ^ 0xFFFFFFFFu;
    uint32_t x = 0x37157331u ^ 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k) {
        const uint32_t j = inverse[x >> 24];
        x = ((x ^ table[j]) << 8) | j;
    }
    x ^= state;
    for (int k = 0; k < 4; ++k)
        image[image.size() - 4 + k] = char((x >> (8 * k)) & 0xFF);
    return image;
}

// With nothing remembered the retail BIOS is searched near the project (the
// project root's levels first) and adopted for later runs.
TEST_F(GenerateFixture, ARetailBiosNearTheProjectIsAdopted)
{
    generator("", 0);
    const std::string image = retail_bios_image();
    ASSERT_EQ(crc32_compute(image.data(), image.size()), 0x37157331u);
    const fs::path above = dir.path() / "firmware" / "scph-1001.bin";
    write(above, image);
    // the right name and size but another CRC is passed over
    write(root / "bios" / "SCPH1001.BIN", std::string(524288, '\0'));
    std::string bios, error;
    ASSERT_EQ(codegen_bios_for_generate(&bios, &error), 1);
    EXPECT_EQ(bios, above.string());
    std::string saved;
    EXPECT_TRUE(codegen_read_line_file((root / "bios.cfg").string(), &saved));
    EXPECT_EQ(saved, above.string());
    // a nearer one wins on a fresh search
    codegen_host_reset();
    ASSERT_EQ(codegen_host_prepare(&kCodegenConfig), 1);
    for (const fs::path& cfg : {root / "bios.cfg", root / "bin" / "bios.cfg", dir.path() / "bios.cfg"})
        EXPECT_TRUE(fs::remove(cfg)) << cfg;
    const fs::path near = root / "system" / "SCPH-1001.BIN";
    write(near, image);
    ASSERT_EQ(codegen_bios_for_generate(&bios, &error), 1);
    EXPECT_EQ(bios, near.string());
}

TEST_F(GenerateFixture, RelaunchRebuildsAndStartsTheNewProgram)
{
    generator("", 0);
    // cmake of a pack: "--build DIR --target T" writes the program, which
    // records that it started and how
    const fs::path started = dir.path() / "started.txt";
    const fs::path pack = dir.path() / "pack";
    write(pack / "vorlen-toolchain.json", R"({"version": "1.0.14"})");
    write(pack / "bin/ld.lld", "");
    write(pack / "bin/clang", "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done\n", true);
    write(pack / "bin/cmake",
          "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\n[ \"$1\" = --build ] && [ \"$3\" = --target ] && [ \"$4\" = kelvanite ] || exit 9\n"
          "mkdir -p \"$2/generated/demo_game\" \"$2/bin\"\n: > \"$2/generated/demo_game/demo_dispatch.cpp\"\n"
          "printf '#!/bin/sh\\necho \"$@\" > " + started.string() + "\\n' > \"$2/bin/kelvanite\"\nchmod 700 \"$2/bin/kelvanite\"\n",
          true);
    psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", pack.c_str());
    Seen seen;
    std::string error;
    ASSERT_EQ(codegen_schedule_rebuild(on_progress, &seen, &error), 1) << error;
    EXPECT_EQ(codegen_rebuild_scheduled(), 1);
    long pid = 0;
    ASSERT_EQ(codegen_rebuild_and_relaunch("/d/game.cue", &pid, &error), 1) << error;
    int code = -1;
    ASSERT_EQ(psx_process_wait(pid, &code), 1);
    EXPECT_EQ(code, 0);
    std::string line;
    EXPECT_TRUE(codegen_read_line_file(started.string(), &line));
    EXPECT_EQ(line, "--launcher");
    EXPECT_TRUE(codegen_read_line_file((root / "disc.cfg").string(), &line));
    EXPECT_EQ(line, "/d/game.cue");
    psxtest::set_switch("KELVANITE_TOOLCHAIN_DIR", nullptr);

    // without a build folder there is nothing to schedule
    fs::remove(root / "CMakeCache.txt");
    codegen_host_reset();
    ASSERT_EQ(codegen_host_prepare(&kCodegenConfig), 1);
    EXPECT_EQ(codegen_schedule_rebuild(nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "CMake build environment is not available.");
}

} // namespace

namespace {

std::string file_text(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A project whose generator is ours and whose configuration names the demo's
// program; the translation goes to gen/ (two stale files stand for the
// build's split).
struct RealGenerator : GenerateFixture {
    void SetUp() override
    {
        GenerateFixture::SetUp();
        fs::create_directories(root / "tools");
        fs::create_symlink(PSX_CODEGEN_TOOL, root / "tools/psx_codegen");
        fs::create_directories(root / "gen");
        write(root / "gen/demo_full_00.cpp", "stale");
        write(root / "gen/demo_full_01.cpp", "stale");
        config(DEMO_EXE);
        ASSERT_EQ(codegen_host_prepare(&kCodegenConfig), 1);
    }
    void config(const fs::path& exe)
    {
        write(root / "bin/game.toml", "[game]\nname = \"Demo\"\nid = \"KLVN-00001\"\nexe = \"" + exe.string() +
                                          "\"\n[deduzoiler]\nseeds = \"" DEMO_SEEDS "\"\nout_dir = \"" +
                                          (root / "gen").string() + "\"\n");
    }
    // our generator's command with its arguments; its output is kept
    int run(std::vector<std::string> args, const char* command = "generate")
    {
        args.insert(args.begin(), {PSX_CODEGEN_TOOL, command});
        PsxChildSpec spec;
        spec.argv = args;
        PsxChild child;
        std::string why;
        if (!psx_child_start(spec, &child, &why))
            return -1;
        char buf[512];
        output.clear();
        for (long n; (n = psx_child_read(&child, buf, sizeof buf)) > 0;)
            output.append(buf, size_t(n));
        psx_child_close_output(&child);
        int code = -1;
        return psx_child_wait(&child, &code) ? code : -1;
    }
    std::string output;
};

} // namespace

// The launcher's generate job with our generator on the demo disc: the
// program the disc boots is translated into the files the build made.
TEST_F(RealGenerator, GenerateFromTheDemoDiscGivesTheBuildsTranslation)
{
    Seen seen;
    std::string error;
    ASSERT_EQ(codegen_generate(DEMO_CUE, on_progress, &seen, &error), 1) << error;
    for (const char* f : {"demo_full_00.cpp", "demo_full_01.cpp", "demo_dispatch.cpp"})
        EXPECT_EQ(file_text(root / "gen" / f), file_text(fs::path(DEMO_GENERATED) / f)) << f;
    EXPECT_FALSE(fs::exists(root / "gen/demo_full_02.cpp"));
    const std::vector<std::string> want = {"Starting kelvanite generate\xE2\x80\xA6",
                                           "Reading the title configuration",
                                           "Reading the disc",
                                           "boot program KLVN_000.01 (8192 bytes)",
                                           "Translating KLVN_000.01",
                                           "Generated 3 files in " + (root / "gen").string(),
                                           "Generate complete"};
    EXPECT_EQ(seen.texts, want);
}

TEST_F(RealGenerator, TheDiscMustBeTheTitles)
{
    // the same program under another name is another title's disc
    const fs::path other = dir.path() / "OTHR_000.01";
    fs::copy_file(DEMO_EXE, other);
    config(other);
    std::string error;
    EXPECT_EQ(codegen_generate(DEMO_CUE, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, "Disc verification failed: the disc boots KLVN_000.01; this project is made for OTHR_000.01");
    EXPECT_EQ(file_text(root / "gen/demo_full_00.cpp"), "stale");

    const std::string toml = (root / "bin/game.toml").string();
    write(dir.path() / "junk.iso", std::string(40 * 2048, 'x'));
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says; // in the output; empty: nothing asked
    };
    const Case cases[] = {
        {{"--config", toml, "--disc", (dir.path() / "junk.iso").string(), "--gen-marker", "demo_dispatch.cpp",
          "--json-progress"},
         3,
         "the disc has no readable ISO 9660 volume"},
        {{"--config", toml, "--disc", (dir.path() / "none.cue").string(), "--gen-marker", "demo_dispatch.cpp",
          "--json-progress"},
         3,
         R"({"event":"error","message":"the disc image cannot be read: )"},
        {{"--config", toml, "--disc", DEMO_CUE, "--gen-marker", "demo.cpp", "--json-progress"}, 2, "--gen-marker"},
        {{"--config", toml}, 2, ""},
        {{"--config", toml, "--disc", DEMO_CUE, "--bogus"}, 2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.code) << c.args.back();
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    EXPECT_EQ(file_text(root / "gen/demo_full_00.cpp"), "stale");
}

// A generate that succeeded yet left sources missing gets the note in
// place of the generate help, for 6 hours after its stamp.
TEST_F(GenerateFixture, TheLoopBreakerNote)
{
    generator("", 0);
    const long long now = 1800000000;
    EXPECT_EQ(codegen_loop_breaker_note(now), nullptr) << "no stamp";
    write(root / ".kelvanite_last_generate", std::to_string(now - 100) + "\n");
    const char* note = codegen_loop_breaker_note(now);
    ASSERT_NE(note, nullptr);
    EXPECT_STREQ(note, "A Generate completed here recently, yet the launcher still cannot find "
                       "generated/demo_game/demo_dispatch.cpp and the BIOS backends under generated/openbios/. "
                       "generated/ contains: no *_dispatch.cpp at all. Running Generate again will very likely loop "
                       "\xE2\x80\x94 please report this to the port maintainer: the project's boot-EXE names "
                       "disagree.");
    struct Case {
        long long stamp_age;
        bool gives;
    };
    for (const Case c : {Case{-10, false}, Case{21601, false}, Case{21600, true}, Case{0, true}}) {
        write(root / ".kelvanite_last_generate", std::to_string(now - c.stamp_age) + "\n");
        EXPECT_EQ(codegen_loop_breaker_note(now) != nullptr, c.gives) << c.stamp_age;
    }
    write(root / ".kelvanite_last_generate", "soon\n");
    EXPECT_EQ(codegen_loop_breaker_note(now), nullptr);

    // the game is there, the BIOS backends are not
    write(root / ".kelvanite_last_generate", std::to_string(now) + "\n");
    write(root / "generated/demo_game/demo_dispatch.cpp", "");
    write(root / "generated/openbios/OpenBIOS_dispatch.cpp", "no backend named\n");
    note = codegen_loop_breaker_note(now);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(std::string(note).rfind("A Generate completed here recently, yet the launcher still cannot find the "
                                      "BIOS backends under generated/openbios/. generated/ contains: "
                                      "OpenBIOS_dispatch.cpp, demo_dispatch.cpp. Running Generate again will very "
                                      "likely loop \xE2\x80\x94 Generate produced the game code but no BIOS backend",
                                      0),
              0u)
        << note;
    // both there: no note
    write(root / "generated/openbios/OpenBIOS_full.cpp", "");
    write(root / "generated/openbios/OpenBIOS_dispatch.cpp", "const X OpenBIOS_psx_bios_backend = {};\n");
    EXPECT_EQ(codegen_loop_breaker_note(now), nullptr);
}

// A disc set saved by the wizard goes to the generator's disc-set command
// before the generate; its failure is shown and the generate goes on.
TEST_F(GenerateFixture, TheWizardsDiscSetIsRecordedBeforeTheGenerate)
{
    const fs::path calls = root / "calls.txt";
    const fs::path code = root / "discset_code";
    write(root / "tools/psx_codegen",
          "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + calls.string() + "\"\necho >> \"" + calls.string() +
              "\"\n[ \"$1\" = update-disc-set ] && exit $(cat \"" + code.string() + "\")\nexit 0\n",
          true);
    ASSERT_EQ(codegen_host_prepare(&kCodegenConfig), 1);
    const std::string toml = (root / "bin/game.toml").string();
    const std::string one = (dir.path() / "disc 1.cue").string(), two = (dir.path() / "disc2.cue").string();
    const char* discs[] = {one.c_str(), two.c_str()};
    codegen_persist_setup_discs(discs, 2, "");
    struct Case {
        const char* exit_code;
        bool complains;
    };
    for (const Case& c : {Case{"0", false}, Case{"1", true}}) {
        write(code, c.exit_code);
        fs::remove(calls);
        Seen seen;
        std::string error;
        ASSERT_EQ(codegen_generate(one.c_str(), on_progress, &seen, &error), 1) << error;
        std::ifstream in(calls);
        std::string first, second;
        std::getline(in, first);
        std::getline(in, second);
        EXPECT_EQ(first, "update-disc-set|--game-toml|" + toml + "|" + one + "|" + two + "|");
        EXPECT_EQ(second.rfind("generate|", 0), 0u) << second;
        ASSERT_GE(seen.texts.size(), 2u);
        EXPECT_EQ(seen.texts[1], "Recording the disc set\xE2\x80\xA6");
        const bool complained = std::find(seen.texts.begin(), seen.texts.end(),
                                          "Could not record every disc \xE2\x80\x94 continuing with the boot disc.") !=
                                seen.texts.end();
        EXPECT_EQ(complained, c.complains);
    }
    // the set is remembered in order, one disc a line
    std::ifstream cfg(root / "disc.cfg");
    std::string a, b;
    std::getline(cfg, a);
    std::getline(cfg, b);
    EXPECT_EQ(a, one);
    EXPECT_EQ(b, two);
    // one disc, or a set with a gap, is not a set to record
    const char* gap[] = {one.c_str(), ""};
    codegen_persist_setup_discs(gap, 2, "");
    fs::remove(calls);
    std::string error;
    ASSERT_EQ(codegen_generate(one.c_str(), nullptr, nullptr, &error), 1) << error;
    std::ifstream in(calls);
    std::string only;
    std::getline(in, only);
    EXPECT_EQ(only.rfind("generate|", 0), 0u) << only;
}

// Our generator's disc-set command rewrites the [game] discs array and
// leaves every other line as it was; a file without [game] is refused
// untouched.
TEST_F(RealGenerator, TheDiscSetCommandRewritesTheTitlesDiscs)
{
    const fs::path toml = dir.path() / "set.toml";
    const std::string odd = (dir.path() / "a \"quoted\" \\ disc.cue").string();
    struct Case {
        std::string before, after;
        int code;
    };
    const std::string set = "discs = [\"/d/1.cue\", \"/d/2.cue\"]";
    const Case cases[] = {
        {"# title\n[game]\nname = \"Demo\"\ndiscs = [\"x.cue\",\n  \"]y.cue\", # ] not here\n]\nid = \"K\"\n[other]\ndiscs = [\"z\"]\n",
         "# title\n[game]\nname = \"Demo\"\n" + set + "\nid = \"K\"\n[other]\ndiscs = [\"z\"]\n", 0},
        {"[game]\nname = \"Demo\"\n\n[deduzoiler]\nseeds = \"s\"\n",
         "[game]\nname = \"Demo\"\n\n" + set + "\n[deduzoiler]\nseeds = \"s\"\n", 0},
        {"[game]\nname = \"Demo\"\n", "[game]\nname = \"Demo\"\n" + set + "\n", 0},
        {"[deduzoiler]\nseeds = \"s\"\n", "[deduzoiler]\nseeds = \"s\"\n", 1},
        {"[game]\ndiscs = [\"x\"\n", "[game]\ndiscs = [\"x\"\n", 1},
    };
    auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--game-toml", toml.string()});
        return run(args, "update-disc-set");
    };
    for (const Case& c : cases) {
        write(toml, c.before);
        EXPECT_EQ(tool({"/d/1.cue", "/d/2.cue"}), c.code) << c.before;
        EXPECT_EQ(file_text(toml), c.after) << c.before;
    }
    // names with quotes and backslashes read back as given
    write(toml, "[game]\nname = \"Demo\"\n");
    ASSERT_EQ(tool({odd, "/d/2.cue"}), 0);
    EXPECT_EQ(file_text(toml), "[game]\nname = \"Demo\"\ndiscs = [\"" +
                                   std::string((dir.path() / "a \\\"quoted\\\" \\\\ disc.cue").string()) +
                                   "\", \"/d/2.cue\"]\n");
    // a lone disc is no set
    EXPECT_EQ(tool({"/d/1.cue"}), 2);
}
