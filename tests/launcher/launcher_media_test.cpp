// Media selection: the remembered-choice files, loading and judging a
// disc path, the disc roster with its sibling guess, and what the model's
// initialisation takes from the remembered files.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_media.h"
#include "launcher/launcher_roster.h"
#include "launcher/launcher_values.h"
#include "launcher/media_sidecars.h"
#include "launcher_scratch.h"

namespace fs = std::filesystem;
using lntest::read;

namespace {

// Each case works in a scratch folder of its own, where relative names such as rom.cfg resolve,
// and checks either model fields or the files left on disk. Most build a model and drive it
// through its setters, so a disc path travels from the setter through the verifier and the roster
// into the sidecar files. Plain functions play the host: they record what they were handed or
// return a prepared answer. They share namespace-level variables that outlive a case, so a case
// sets the answer and zeroes the counter before the calls it measures.
std::string g_persist_media, g_persist_bios;
int g_persist_calls;
// Copies both strings, so the checks do not depend on how long the caller's buffers live. Neither
// argument may be null, since assigning a null pointer to std::string is undefined; a missing BIOS
// arrives as "".
void persist(void*, const char* media, const char* bios)
{
    ++g_persist_calls;
    g_persist_media = media;
    g_persist_bios = bios;
}

TEST(MediaSidecars, WrittenInEveryFolderAndRemovedWhenEmpty)
{
    lntest::WorkIn w("ln_sidecar");
    auto m = lntest::disc_model();
    const std::string disc = w.file("discs/game.cue");
    const std::string bios = w.file("bios/retail.bin");
    fs::create_directories(w.dir / "exe");
    fs::create_directories(w.dir / "gen");
    launcher_values::put(m->exe_dir, w.dir.str("exe").c_str());
    // This names a file inside gen, yet the sidecars are expected in gen itself, so the last part
    // of the path has to be dropped.
    launcher_values::put(m->generated_path, w.dir.str("gen/program").c_str());
    m->bios_required = 1;
    launcher_values::put(m->settings.bios_path, bios.c_str());
    launcher_model_set_rom(m.get(), disc.c_str());
    m->persist_setup = persist;
    // Zeroed after the disc is set, so that the count covers just the three explicit calls below:
    // 1 after the first, 3 after the last.
    g_persist_calls = 0;

    lm_persist_setup_sidecars(m.get());
    for (const char* dir : {"", "exe/", "gen/"}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(read(std::string(dir) + "rom.cfg"), disc + "\n");
        EXPECT_EQ(read(std::string(dir) + "disc.cfg"), disc + "\n");
        EXPECT_EQ(read(std::string(dir) + "bios.cfg"), bios + "\n");
    }
    EXPECT_EQ(g_persist_calls, 1);
    EXPECT_EQ(g_persist_media, disc);
    EXPECT_EQ(g_persist_bios, bios);

    // OpenBIOS: nothing is remembered, in any folder
    m->settings.bios_path[0] = 0;
    lm_persist_setup_sidecars(m.get());
    for (const char* dir : {"", "exe/", "gen/"}) EXPECT_FALSE(fs::exists(w.dir / (std::string(dir) + "bios.cfg"))) << dir;
    EXPECT_EQ(g_persist_bios, "");

    // the host keeps the choices itself: no file is touched
    fs::remove(w.dir / "rom.cfg");
    m->sidecars_by_host = 1;
    lm_persist_setup_sidecars(m.get());
    // The file was deleted by hand, so a write would show as its return. The callback still gets
    // its call, which makes the count 3.
    EXPECT_FALSE(fs::exists(w.dir / "rom.cfg"));
    EXPECT_EQ(g_persist_calls, 3);
}

TEST(MediaSidecars, DiscSetOneLinePerDiscUnlessTooLong)
{
    lntest::WorkIn w("ln_discset");
    const std::string d1 = w.file("a (Disc 1).cue");
    // Only the first disc is created. The second has nothing behind its path and still gets its
    // line, because one disc of the set that opens is enough.
    std::vector<std::string> hosts = {d1, w.dir.str("a (Disc 2).cue")};
    // The rows borrow the characters of hosts, so that vector must stay unchanged while the model
    // points at the rows.
    std::vector<DeduzoLauncherCDisc> rows = {{1, nullptr, hosts[0].c_str()}, {2, nullptr, hosts[1].c_str()}};
    auto m = lntest::disc_model();
    m->disc_roster = rows.data();
    m->disc_count = 2;
    m->disc_selected = 0;
    launcher_model_set_rom(m.get(), d1.c_str());
    lm_persist_setup_sidecars(m.get());
    EXPECT_EQ(read("disc.cfg"), d1 + "\n" + hosts[1] + "\n");

    // eight host paths of 600 characters join to more than 4159 bytes
    std::vector<std::string> longs(8);
    // The model still points into this vector, and push_back may move its storage, so no model
    // call may come before disc_roster is set again.
    rows.clear();
    for (int i = 0; i < 8; ++i) {
        // Slot 0 keeps the disc that opens. The other seven names alone make 7 * 600 = 4200
        // characters, past 4159 before folders and line ends are added.
        longs[i] = i == 0 ? d1 : w.dir.str(std::string(600, char('a' + i)));
        rows.push_back({i + 1, nullptr, longs[i].c_str()});
    }
    m->disc_roster = rows.data();
    m->disc_count = 8;
    lm_persist_setup_sidecars(m.get());
    // A set that is too long is not cut in the middle: the file falls back to the single disc in
    // use.
    EXPECT_EQ(read("disc.cfg"), d1 + "\n");
    // Six entries are the short first path and five long names, so 3000 characters plus the folder
    // prefixes.
    std::vector<std::string> joined(longs.begin(), longs.begin() + 6);
    EXPECT_LE(media_sidecar_disc_text(joined, "m").size(), kDiscSetTextMax) << "six of them still fit";
    // The second argument is the text that comes back when the set cannot be used.
    EXPECT_EQ(media_sidecar_disc_text({"/nowhere/1", "/nowhere/2"}, "m"), "m") << "no disc of the set opens";
}

TEST(MediaSidecars, RemembersAFileThatOpens)
{
    lntest::WorkIn w("ln_cached");
    const std::string disc = w.file("game.cue");
    fs::create_directories(w.dir / "exe");
    std::string out;
    EXPECT_FALSE(media_sidecar_try_cached("rom.cfg", w.dir.str("exe"), &out));
    // The carriage return must be stripped along with the newline, or it would become part of the
    // path.
    w.file("exe/rom.cfg", disc + "\r\n");
    ASSERT_TRUE(media_sidecar_try_cached("rom.cfg", w.dir.str("exe"), &out)) << "the program's folder after the working one";
    EXPECT_EQ(out, disc);
    // The working folder's file is looked at first and now names a missing disc, so the search has
    // to go on to the exe folder to succeed.
    w.file("rom.cfg", w.dir.str("gone.cue") + "\n");
    EXPECT_TRUE(media_sidecar_try_cached("rom.cfg", w.dir.str("exe"), &out)) << "a path that does not open is passed over";
    // exe/rom.cfg would still give a good path, so the failure shows that a name with a folder
    // does not start the search through the other places.
    EXPECT_FALSE(media_sidecar_try_cached(w.dir.str("rom.cfg").c_str(), w.dir.str("exe"), &out))
        << "a name with a folder is only itself";
    // Folders and letter case do not count, but the last part must match in full, and two empty
    // names are not the same name.
    EXPECT_EQ(lm_same_cache_name("x/ROM.CFG", "rom.cfg"), 1);
    EXPECT_EQ(lm_same_cache_name("rom.cfg", "rom.cfgx"), 0);
    EXPECT_EQ(lm_same_cache_name("", ""), 0);
}

int g_verify_calls;
DeduzoLauncherCDiscVerify g_answer;
int g_answer_result;
// The return value says whether the check worked, apart from the verdict in the record. The record
// is filled either way, so a case can return 0 with a plausible answer in it.
int verify_disc(const char*, DeduzoLauncherCDiscVerify* out)
{
    ++g_verify_calls;
    EXPECT_EQ(out->verdict, 0) << "handed over zeroed";
    *out = g_answer;
    return g_answer_result;
}

TEST(MediaLoad, DiscVerdictsFromTheHostOrThePlaceholder)
{
    lntest::WorkIn w("ln_disc");
    // 1572864 is 1.5 * 1048576, hence 1.50 MB, and times eight gives 12 Mbit.
    const std::string disc = w.file("game.bin", std::string(1572864, '\0'));
    auto m = lntest::disc_model();

    launcher_model_set_rom(m.get(), disc.c_str());
    EXPECT_STREQ(m->media_file_name, "game.bin");
    EXPECT_STREQ(m->media_size_text, "1.50 MB (12 Mbit)");
    EXPECT_STREQ(m->disc_verdict.serial, "QXUS-70368") << "no verifier: the placeholder";
    EXPECT_STREQ(m->disc_verdict.region, "NTSC-U");
    EXPECT_EQ(m->disc_verdict.verdict, DEDUZO_DISC_VERIFIED);

    m->disc_verify = verify_disc;
    g_answer = DeduzoLauncherCDiscVerify{};
    // The literal has 16 characters and its terminating null is not copied. The model has to end
    // the text itself, which costs the final 7.
    memcpy(g_answer.serial, "SLUS-00001234567", 16); // no terminator within the field
    g_answer.verdict = DEDUZO_DISC_WARNINGS;
    g_answer.layout_ok = 1;
    g_answer_result = 1;
    launcher_model_set_rom(m.get(), disc.c_str());
    EXPECT_STREQ(m->disc_verdict.serial, "SLUS-0000123456") << "cut to 15";
    EXPECT_EQ(m->disc_verdict.verdict, DEDUZO_DISC_WARNINGS);
    EXPECT_EQ(m->quit_now, 0);

    // g_answer still holds the serial and the warnings verdict, so the empty result below shows
    // that the whole record is dropped when the verifier returns 0.
    g_answer_result = 0;
    launcher_model_set_rom(m.get(), disc.c_str());
    EXPECT_EQ(m->disc_verdict.verdict, DEDUZO_DISC_NONE) << "a verifier that fails verifies nothing";
    EXPECT_STREQ(m->disc_verdict.serial, "");

    g_answer_result = 1;
    g_answer.hand_off = 1;
    launcher_model_set_rom(m.get(), disc.c_str());
    EXPECT_EQ(m->quit_now, 1) << "another build serves this disc";
    EXPECT_EQ(m->launch_action, 2);

    // A null path unloads: name, size and verdict of the earlier disc must not linger.
    launcher_model_set_rom(m.get(), nullptr);
    EXPECT_STREQ(m->media_file_name, "(none)");
    EXPECT_STREQ(m->media_size_text, "--");
    EXPECT_EQ(m->disc_verdict.verdict, DEDUZO_DISC_NONE);
    char headline[64];
    launcher_model_rom_headline(m.get(), headline, sizeof headline);
    EXPECT_STREQ(headline, "No ROM loaded");
}

TEST(MediaLoad, ImagesOfTwoGibibytesOrMoreShowTheirSize)
{
    lntest::WorkIn w("ln_big");
    const std::string disc = w.file("big.bin", "");
    // The shift is done in 64 bits because 5 << 30 does not fit an int. 5 * 1024 gives 5120 MB and
    // times eight 40960 Mbit; the extra byte vanishes in the rounding.
    fs::resize_file(disc, (uint64_t(5) << 30) + 1); // sparse
    auto m = lntest::disc_model();
    launcher_model_set_rom(m.get(), disc.c_str());
    EXPECT_STREQ(m->media_size_text, "5120.00 MB (40960 Mbit)");
    EXPECT_TRUE(lm_media_sized(m.get()));
}

TEST(MediaLoad, LockedMediaOnlyReverifiesItsOwnPath)
{
    lntest::WorkIn w("ln_locked");
    const std::string a = w.file("a.cue"), b = w.file("b.cue");
    auto m = lntest::disc_model();
    m->disc_verify = verify_disc;
    g_answer = DeduzoLauncherCDiscVerify{};
    g_answer.verdict = 1;
    g_answer_result = 1;
    launcher_model_set_rom(m.get(), a.c_str());
    m->media_locked = 1;
    // Reset after the first load, so the counts tell the two locked calls apart: the other path
    // adds nothing, the model's own path adds one.
    g_verify_calls = 0;
    launcher_model_set_rom(m.get(), b.c_str());
    EXPECT_EQ(std::string(m->media_path), a);
    EXPECT_EQ(g_verify_calls, 0);
    launcher_model_set_rom(m.get(), a.c_str());
    EXPECT_EQ(g_verify_calls, 1);
}

// One guess to try. The target's roster row starts on a path that does not exist, so there is
// something to fill, and a decoy in other catches a rule that replaces too much or too little.
struct RosterCase {
    const char* source;   // the located disc (a file)
    int source_number;
    const char* target;   // the path the guess should find (a file), "" none
    int target_number;
    const char* other;    // a second file that must not be taken
};

TEST(DiscRoster, SiblingGuesses)
{
    // In the fourth row the number must change in folder and name together, and the half-changed
    // path exists as the decoy. In the fifth, the 1 of 12 is no disc number by itself, so 22 must
    // not be found.
    const RosterCase cases[] = {
        {"Game (Disc 1).bin", 1, "Game (Disc 2).bin", 2, ""},
        {"game_cd1.cue", 1, "game_cd2.cue", 2, ""},
        {"Game (Disc 2).bin", 2, "Game (Disc 1).bin", 1, ""},
        {"disc1/Game disc1.cue", 1, "disc2/Game disc2.cue", 2, "disc1/Game disc2.cue"},
        {"Game disc 12.cue", 1, "", 2, "Game disc 22.cue"},
        {"Game CD 1.cue", 0, "Game CD 2.cue", 0, ""}, // number 0 is index+1
    };
    for (const RosterCase& c : cases) {
        SCOPED_TRACE(c.source);
        // A new folder for each row, so that files of an earlier row cannot answer a later guess.
        lntest::WorkIn w("ln_roster");
        const std::string src = w.file(c.source);
        if (*c.target) w.file(c.target);
        if (*c.other) w.file(c.other);
        const std::string t_default = w.dir.str("missing.cue");
        std::vector<DeduzoLauncherCDisc> rows(2);
        // The source goes to the slot its number asks for. Number 2 gives si 1 and ti 0, while
        // numbers 1 and 0 give si 0 and ti 1.
        const int si = c.source_number == 2 ? 1 : 0, ti = 1 - si;
        rows[si] = {c.source_number, nullptr, src.c_str()};
        rows[ti] = {c.target_number, nullptr, t_default.c_str()};
        auto m = lntest::disc_model();
        m->disc_roster = rows.data();
        m->disc_count = 2;
        m->disc_selected = 0;
        const int filled = launcher_model_autofill_sibling_discs(m.get());
        EXPECT_EQ(filled, *c.target ? 1 : 0);
        // Without a match the row keeps its default path, even though that file is missing.
        EXPECT_EQ(std::string(launcher_model_disc_path(m.get(), ti)), *c.target ? w.dir.str(c.target) : t_default);
    }
}

TEST(DiscRoster, SelectionFollowsTheMedia)
{
    lntest::WorkIn w("ln_select");
    const std::string d1 = w.file("Game (Disc 1).cue"), d2 = w.file("Game (Disc 2).cue");
    const std::string moved = w.file("elsewhere/game (disc 2).CUE");
    // Number 0 makes the position count, so index 1 is disc 2, and an empty label gives the
    // made-up "Disc 2".
    DeduzoLauncherCDisc rows[2] = {{0, nullptr, d1.c_str()}, {0, "", d2.c_str()}};
    auto m = lntest::disc_model();
    m->disc_roster = rows;
    m->disc_count = 2;
    m->disc_selected = 0;
    m->disc_verify = verify_disc;
    g_answer = DeduzoLauncherCDiscVerify{};
    g_answer_result = 1;
    EXPECT_STREQ(launcher_model_disc_label(m.get(), 1), "Disc 2");
    EXPECT_STREQ(launcher_model_disc_suggested_name(m.get(), 1), "Game (Disc 2).cue");

    // Folder and letter case differ from the second row, so only a comparison of names that
    // ignores case can pick slot 1.
    launcher_model_set_rom(m.get(), moved.c_str());
    EXPECT_EQ(launcher_model_disc_selected(m.get()), 1) << "same stem";
    EXPECT_EQ(m->current_disc_number, 2);
    g_verify_calls = 0;
    launcher_model_select_disc(m.get(), 1);
    EXPECT_EQ(g_verify_calls, 0) << "the selected disc is not loaded again";
    launcher_model_select_disc(m.get(), 0);
    EXPECT_EQ(std::string(m->media_path), d1);
    EXPECT_EQ(g_verify_calls, 1);

    const std::string other = w.file("other.cue");
    launcher_model_set_rom(m.get(), other.c_str());
    EXPECT_EQ(std::string(m->disc_paths[0]), other) << "no slot matched: the selected slot takes it";
    EXPECT_EQ(launcher_model_discs_ready_count(m.get()), 2);
    // Slot 0 is the selected one, so the loaded media changes along with its path.
    launcher_model_set_disc_path(m.get(), 0, "");
    EXPECT_EQ(std::string(m->media_path), d1) << "an emptied choice falls back to the default path";
}

TEST(MediaInit, RememberedMediaAndTheFirstRunWizard)
{
    lntest::WorkIn w("ln_init");
    const std::string disc = w.file("game.cue");
    fs::create_directories(w.dir / "exe");
    DeduzoLauncherCGameInfo g{};
    g.system_title = "PLAYSTATION";
    g.setup_offered = 1;
    g.media_sidecar_name = "disc.cfg";
    auto m = std::make_unique<LauncherModel>();

    launcher_model_init_in(m.get(), nullptr, &g, "", w.dir.str("exe").c_str());
    EXPECT_EQ(m->media_loaded, 0);
    EXPECT_EQ(m->setup_wizard_open, 1) << "no media: the wizard opens";

    w.file("exe/disc.cfg", disc + "\n");
    // The same model is initialised a second time, so the wizard flag left at 1 by the first run
    // must be cleared again.
    launcher_model_init_in(m.get(), nullptr, &g, w.dir.str("gone.cue").c_str(), w.dir.str("exe").c_str());
    EXPECT_EQ(std::string(m->media_path), disc) << "the host's path does not open: the remembered one";
    EXPECT_EQ(m->setup_wizard_open, 0);
    // No verifier is set in g, so this is the placeholder verdict.
    EXPECT_EQ(m->disc_verdict.verdict, DEDUZO_DISC_VERIFIED);
}

}  // namespace
