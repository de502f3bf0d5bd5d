// The file-pick dispatch and the built-in browser: a stand-in zenity on
// PATH answers, cancels or fails; the browser's listing, moves and
// confirmations run on a scratch folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "launcher/launcher_file_browser.h"
#include "launcher/launcher_pick.h"
#include "launcher_scratch.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The switches the browser reads start unset in every test.
struct CleanSwitches {
    // The browser's state is one global object, so it is reset together with the switches;
    // otherwise a folder, selection or open request from an earlier test would carry over.
    CleanSwitches()
    {
        for (const char* s : {"HOME", "DEDUZO_APPIMAGE_PATH", "DEDUZO_DISC_HINT"}) psxtest::set_switch(s, nullptr);
        g_picker = BuiltinPickerState();
    }
    ~CleanSwitches()
    {
        for (const char* s : {"HOME", "DEDUZO_APPIMAGE_PATH", "DEDUZO_DISC_HINT"}) psxtest::set_switch(s, nullptr);
        g_picker = BuiltinPickerState();
    }
};

struct Answers {
    std::vector<std::optional<std::string>> got;
    // A null answer means cancelled and is stored as an empty optional, which keeps it apart from
    // an empty path. The callback holds a pointer to this object, so the object must stay in place
    // for as long as the request can be answered.
    std::function<void(const char*)> cb()
    {
        return [this](const char* p) { got.push_back(p ? std::optional<std::string>(p) : std::nullopt); };
    }
};

std::vector<std::string> names(const std::vector<PickerEntry>& rows)
{
    std::vector<std::string> out;
    // Marks folders with "[d]" and drops the parent path, so an expected list can show order and
    // type without the scratch folder's name.
    for (const PickerEntry& r : rows) out.push_back((r.is_dir ? "[d]" : "") + fs::path(r.path).filename().string());
    return out;
}

// Kind 0 opens a file, 1 saves one and 2 picks a folder. An empty start leaves the choice of the
// first folder to the browser.
PickRequest request(int kind, std::vector<std::string> patterns = {}, const char* label = "", std::string start = {})
{
    PickRequest r;
    r.kind = kind;
    r.patterns = std::move(patterns);
    r.label = label;
    r.start = std::move(start);
    return r;
}

TEST(BuiltinBrowser, ListsFoldersFirstThenMatchingFilesByLoweredName)
{
    CleanSwitches clean;
    lntest::WorkIn w("browse");
    w.file("b.bin");
    w.file("A.cue");
    w.file("zz.CUE");
    fs::create_directory(w.dir / "c");
    fs::create_directory(w.dir / "Z");
    // A link to a folder is listed as a folder. The dangling link matches the pattern by name but
    // leads to no file, so it must not appear.
    fs::create_directory_symlink(w.dir / "c", w.dir / "link_to_c");
    fs::create_symlink(w.dir / "gone.cue", w.dir / "dangling.cue");
    open_builtin_picker(nullptr, request(0, {"*.cue"}, "", w.dir.str()));
    // Starts as true so that the check below proves the listing writes the flag on success as
    // well.
    bool failed = true;
    EXPECT_EQ(names(builtin_picker_list(&failed)),
              (std::vector<std::string>{"[d]c", "[d]link_to_c", "[d]Z", "A.cue", "zz.CUE"}));
    EXPECT_FALSE(failed);

    // a folder pick lists folders only
    open_builtin_picker(nullptr, request(2, {}, "", w.dir.str()));
    EXPECT_EQ(names(builtin_picker_list(&failed)), (std::vector<std::string>{"[d]c", "[d]link_to_c", "[d]Z"}));
    // a folder that is not there is a failed listing
    snprintf(g_picker.folder, sizeof g_picker.folder, "%s", w.dir.str("nope").c_str());
    EXPECT_TRUE(builtin_picker_list(&failed).empty());
    EXPECT_TRUE(failed);
}

TEST(BuiltinBrowser, PatternsMatchTheNameEndOrTheWholeName)
{
    CleanSwitches clean;
    // A leading star means that the name must end in the rest, whatever the case: "*.cue" takes
    // GAME.CUE but not game.cue.bak. Without a star the whole name must match. Nothing else is a
    // wildcard, so the question mark and the second star in "*.b*" are compared as plain
    // characters. "*.*" also passes a name without a dot.
    struct Case {
        std::vector<std::string> patterns;
        const char* path;
        bool pass;
    } cases[] = {
        {{}, "/x/any.thing", true},      {{"*"}, "/x/a", true},           {{"*.*"}, "/x/noext", true},
        {{""}, "/x/a", true},            {{"*.cue"}, "/x/GAME.CUE", true}, {{"*.cue"}, "/x/game.cue.bak", false},
        {{"*cue"}, "/x/barecue", true},  {{"*.cue"}, "/x/.cue", true},     {{"*.chd"}, "/x/cd", false},
        {{"game.bin"}, "/x/GAME.BIN", true}, {{"g?me.bin"}, "/x/game.bin", false}, {{"*.b*"}, "/x/a.bin", false},
    };
    for (const Case& c : cases) {
        g_picker.patterns = c.patterns;
        EXPECT_EQ(builtin_picker_matches(c.path), c.pass) << c.path << " " << (c.patterns.empty() ? "" : c.patterns[0]);
    }
}

TEST(BuiltinBrowser, StartsAtTheRequestThenTheMediaThenHomeThenTheWorkingFolder)
{
    CleanSwitches clean;
    lntest::WorkIn w("start");
    const std::string disc = w.file("games/disc.cue");
    const std::string cwd = fs::current_path().string();
    auto m = lntest::disc_model();

    // a start file: its folder, the file selected (never for a folder pick)
    open_builtin_picker(m.get(), request(0, {}, "", disc));
    EXPECT_EQ(std::string(g_picker.folder), w.dir.str("games"));
    EXPECT_EQ(std::string(g_picker.selected), disc);
    EXPECT_TRUE(g_picker.focus_name);
    // The same start path in a folder pick gives the file's parent folder, with nothing selected.
    open_builtin_picker(m.get(), request(2, {}, "", disc));
    EXPECT_EQ(std::string(g_picker.folder), w.dir.str("games"));
    EXPECT_STREQ(g_picker.selected, "");
    EXPECT_STREQ(g_picker.title, "Select folder");

    // nothing at all: the working folder; HOME naming nothing: the same
    open_builtin_picker(m.get(), request(0));
    EXPECT_EQ(std::string(g_picker.folder), cwd);
    psxtest::set_switch("HOME", w.dir.str("no_such_home").c_str());
    open_builtin_picker(m.get(), request(0));
    EXPECT_EQ(std::string(g_picker.folder), cwd);
    psxtest::set_switch("HOME", w.dir.str("games").c_str());
    open_builtin_picker(m.get(), request(0));
    EXPECT_EQ(std::string(g_picker.folder), w.dir.str("games"));
    // the packaged program's folder comes before HOME
    fs::create_directory(w.dir / "app");
    // The AppImage file itself is never created; its folder is enough. HOME still names the games
    // folder, so landing in "app" proves which of the two comes first.
    psxtest::set_switch("DEDUZO_APPIMAGE_PATH", w.dir.str("app/kelvanite.AppImage").c_str());
    open_builtin_picker(m.get(), request(0));
    EXPECT_EQ(std::string(g_picker.folder), w.dir.str("app"));

    // the media file: open picks start on it; a save starts in its folder
    // with an empty file field, so Save here cannot hand back the disc
    snprintf(m->media_path, sizeof m->media_path, "%s", disc.c_str());
    // Both the packaged program's folder and HOME are still set here, so the media file is shown
    // to come before them.
    open_builtin_picker(m.get(), request(0));
    EXPECT_EQ(std::string(g_picker.selected), disc);
    open_builtin_picker(m.get(), request(1));
    EXPECT_EQ(std::string(g_picker.folder), w.dir.str("games"));
    EXPECT_STREQ(g_picker.selected, "");
    EXPECT_STREQ(g_picker.title, "Save file");
    std::string out;
    EXPECT_FALSE(builtin_picker_confirm(&out));
    EXPECT_STREQ(g_picker.message, "Type a file name to save as.");
}

TEST(BuiltinBrowser, UpStopsAtTheRootAndHomeNeedsHome)
{
    CleanSwitches clean;
    open_builtin_picker(nullptr, request(0, {}, "", "/"));
    // Leaves an old selection and message behind. Going up clears both, even at the root where the
    // folder cannot change.
    snprintf(g_picker.selected, sizeof g_picker.selected, "/etc/hostname");
    snprintf(g_picker.message, sizeof g_picker.message, "old");
    builtin_picker_up();
    EXPECT_STREQ(g_picker.folder, "/");
    EXPECT_STREQ(g_picker.selected, "");
    EXPECT_STREQ(g_picker.message, "");
    // With a slash at the end, the first step up just removes the slash; the second one reaches
    // /usr.
    snprintf(g_picker.folder, sizeof g_picker.folder, "/usr/lib/");
    builtin_picker_up();
    EXPECT_STREQ(g_picker.folder, "/usr/lib");
    builtin_picker_up();
    EXPECT_STREQ(g_picker.folder, "/usr");
    // A relative name without a slash has no parent to go to, so the call changes nothing and even
    // the message stays.
    snprintf(g_picker.folder, sizeof g_picker.folder, "relative");
    snprintf(g_picker.message, sizeof g_picker.message, "kept");
    builtin_picker_up();
    EXPECT_STREQ(g_picker.folder, "relative");
    EXPECT_STREQ(g_picker.message, "kept");
    builtin_picker_home(); // no HOME: nothing moves
    EXPECT_STREQ(g_picker.folder, "relative");
    psxtest::set_switch("HOME", "/tmp");
    builtin_picker_home();
    EXPECT_STREQ(g_picker.folder, "/tmp");
    EXPECT_STREQ(g_picker.message, "");
    // A typed folder is checked once it has been entered, and a bad one gives a message.
    snprintf(g_picker.folder, sizeof g_picker.folder, "/no/such/folder");
    builtin_picker_folder_entered();
    EXPECT_STREQ(g_picker.message, "That folder does not exist or cannot be opened.");
}

TEST(BuiltinBrowser, SavingOverAFileTakesTwoPressesAndAnEditStartsAgain)
{
    CleanSwitches clean;
    lntest::WorkIn w("save");
    const std::string existing = w.file("old.mcd");
    Answers a;
    PickRequest r = request(1, {"*.mcd"}, "", w.dir.str());
    r.on_done = a.cb();
    open_builtin_picker(nullptr, std::move(r));
    std::string out;
    // A bare name is joined to the current folder. The file does not exist yet, so one press is
    // enough.
    snprintf(g_picker.selected, sizeof g_picker.selected, "new.mcd");
    ASSERT_TRUE(builtin_picker_confirm(&out));
    EXPECT_EQ(out, w.dir.str("new.mcd"));

    snprintf(g_picker.selected, sizeof g_picker.selected, "old.mcd");
    // The first press on an existing file only arms the overwrite and returns false; a second
    // press in a row goes through. Clearing the flag in between means that two more presses are
    // needed.
    EXPECT_FALSE(builtin_picker_confirm(&out));
    EXPECT_TRUE(g_picker.confirm_overwrite);
    EXPECT_STREQ(g_picker.message, "That file already exists. Press Overwrite to replace it.");
    g_picker.confirm_overwrite = false; // what an edit of the file field does
    EXPECT_FALSE(builtin_picker_confirm(&out));
    ASSERT_TRUE(builtin_picker_confirm(&out));
    EXPECT_EQ(out, existing);

    // An absolute path is taken as it is, and its parent folder must exist.
    snprintf(g_picker.selected, sizeof g_picker.selected, "%s", w.dir.str("missing/x.mcd").c_str());
    EXPECT_FALSE(builtin_picker_confirm(&out));
    EXPECT_STREQ(g_picker.message, "That folder does not exist.");
    // A path that ends in a slash names a folder and leaves no file name to save under.
    snprintf(g_picker.selected, sizeof g_picker.selected, "%s/", w.dir.str().c_str());
    EXPECT_FALSE(builtin_picker_confirm(&out));
    EXPECT_STREQ(g_picker.message, "Type a file name to save as.");
    EXPECT_TRUE(a.got.empty()) << "confirm alone answers nobody";
}

TEST(BuiltinBrowser, OpenRefusesFilesOfTheWrongTypeWithTheLabel)
{
    CleanSwitches clean;
    lntest::WorkIn w("open");
    const std::string bin = w.file("track.bin");
    const std::string cue = w.file("disc.cue");
    // Runs once with a label and once without, since the label decides the wording of the refusal.
    for (const char* label : {"Disc sheet (.cue)", ""}) {
        open_builtin_picker(nullptr, request(0, {"*.cue"}, label, w.dir.str()));
        std::string out;
        snprintf(g_picker.selected, sizeof g_picker.selected, "%s", bin.c_str());
        EXPECT_FALSE(builtin_picker_confirm(&out));
        EXPECT_EQ(std::string(g_picker.message), *label ? "Select an existing file matching: Disc sheet (.cue)"
                                                       : "Select an existing file of the right type.");
        // A click on a file selects its full path and clears the refusal that is still on screen.
        builtin_picker_click(PickerEntry{cue, false});
        EXPECT_STREQ(g_picker.message, "");
        ASSERT_TRUE(builtin_picker_confirm(&out));
        EXPECT_EQ(out, cue);
    }
    // a folder pick wants an existing folder
    open_builtin_picker(nullptr, request(2, {}, "", w.dir.str()));
    // In a folder pick the confirmed value is the current folder, so that is what is made invalid
    // here.
    snprintf(g_picker.folder, sizeof g_picker.folder, "%s", w.dir.str("nope").c_str());
    std::string out;
    EXPECT_FALSE(builtin_picker_confirm(&out));
    EXPECT_STREQ(g_picker.message, "Open an existing folder first.");
}

TEST(BuiltinBrowser, FinishClosesBeforeAnsweringAndAReplacedRequestIsNeverAnswered)
{
    CleanSwitches clean;
    Answers first, second;
    PickRequest a = request(0);
    a.on_done = first.cb();
    open_builtin_picker(nullptr, std::move(a));
    PickRequest b = request(0);
    bool open_during_callback = true;
    // Records whether the browser is still open at the moment of the answer. It has to be closed
    // by then, so that a callback can open a new request without having it closed again
    // afterwards.
    b.on_done = [&](const char* p) {
        open_during_callback = g_picker.open;
        second.got.push_back(p ? std::optional<std::string>(p) : std::nullopt);
    };
    // Opening a second request while the first is still pending replaces it, and the first
    // callback is dropped without a call.
    open_builtin_picker(nullptr, std::move(b));
    builtin_picker_finish(nullptr);
    EXPECT_TRUE(first.got.empty());
    ASSERT_EQ(second.got.size(), 1u);
    EXPECT_FALSE(second.got[0].has_value());
    EXPECT_FALSE(open_during_callback);
    EXPECT_FALSE(g_picker.open);
    builtin_picker_finish("/x"); // nothing open: nobody to answer
    EXPECT_EQ(second.got.size(), 1u);
}

// A stand-in zenity on PATH and a display to show it on.
class Dispatch : public ::testing::Test {
protected:
    psxtest::TempDir dir{"pick"};
    std::string old_path, old_display;
    // Kept apart from the old value because an unset DISPLAY and an empty one differ, and TearDown
    // must restore the right one.
    bool had_display = false;
    CleanSwitches clean;

    void SetUp() override
    {
        old_path = getenv("PATH") ? getenv("PATH") : "";
        had_display = getenv("DISPLAY") != nullptr;
        old_display = had_display ? getenv("DISPLAY") : "";
        // The scratch folder comes first so that its zenity hides an installed one. The system
        // folders stay on the path for the tools a dialog or script may need.
        setenv("PATH", (dir.str() + ":/usr/bin:/bin").c_str(), 1);
        setenv("DISPLAY", ":99", 1);
        // This flag is global and stays set once a dialog has failed, so it is cleared before and
        // after each test.
        g_native_picker_failed = false;
    }
    void TearDown() override
    {
        setenv("PATH", old_path.c_str(), 1);
        if (had_display) setenv("DISPLAY", old_display.c_str(), 1);
        else unsetenv("DISPLAY");
        g_native_picker_failed = false;
    }
    // Writes a shell script that appends its arguments to args.log, one per line, then prints the
    // answer and exits with the given code. Calling it again replaces the script but not the log.
    // The answer stands in single quotes, so it must not contain one.
    void zenity(const std::string& answer, int code)
    {
        const std::string script = dir.str("zenity");
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " << dir.str("args.log")
                              << "; done\nprintf '%s\\n' '" << answer << "'\nexit " << code << "\n";
        // Without the execute bit the file could not be run as a command from PATH.
        chmod(script.c_str(), 0755);
    }
    std::string args() { return lntest::read(dir.str("args.log")); }
};

TEST_F(Dispatch, TheDesktopAnswersOnceAndTheBrowserStaysShut)
{
    Answers a;
    zenity("/games/disc.cue", 0);
    ui_pick_file(nullptr, nullptr, {}, nullptr, a.cb());
    // an empty list reaches the dialog as no filter at all
    EXPECT_EQ(args().find("--file-filter"), std::string::npos) << args();
    // Exit code 1 is the user's cancel: the request is answered with null, and neither the failure
    // flag nor the browser comes into play.
    zenity("", 1);
    PickRequest open = request(0, {"*.cue"}, "Discs", "/srv/start");
    open.on_done = a.cb();
    ui_pick(nullptr, std::move(open));
    ASSERT_EQ(a.got.size(), 2u);
    EXPECT_EQ(a.got[0], std::optional<std::string>("/games/disc.cue"));
    EXPECT_FALSE(a.got[1].has_value());
    EXPECT_FALSE(g_picker.open);
    // The log still holds the arguments of both open picks so far, one of which had a start
    // folder, so this check covers the two together.
    EXPECT_FALSE(g_native_picker_failed);
    // a folder pick passes its start; open picks never do
    EXPECT_EQ(args().find("--filename="), std::string::npos) << args();
    PickRequest f = request(2, {}, "", "/srv/start");
    f.title = "Folder";
    f.on_done = a.cb();
    ui_pick(nullptr, std::move(f));
    // The start is passed with a slash at the end, which makes zenity open inside the folder
    // instead of selecting it in its parent.
    EXPECT_NE(args().find("--filename=/srv/start/"), std::string::npos) << args();
}

TEST_F(Dispatch, AFailedDesktopDialogHandsTheSameRequestToTheBrowser)
{
    Answers a;
    // Exit code 255 counts as a failed dialog and not as a cancel, so the request must stay
    // unanswered until the browser has finished with it.
    zenity("", 255);
    lntest::WorkIn w("fail");
    const std::string cue = w.file("a.cue");
    ui_pick_file(nullptr, "Select disc", {"*.cue"}, "Discs", a.cb());
    EXPECT_TRUE(a.got.empty());
    EXPECT_TRUE(g_native_picker_failed);
    ASSERT_TRUE(g_picker.open);
    EXPECT_STREQ(g_picker.title, "Select disc");
    // Title, label and callback move over with the request, so the user goes on with the same
    // question.
    EXPECT_EQ(g_picker.label, "Discs");
    builtin_picker_click(PickerEntry{cue, false});
    std::string out;
    ASSERT_TRUE(builtin_picker_confirm(&out));
    builtin_picker_finish(out.c_str());
    ASSERT_EQ(a.got.size(), 1u);
    EXPECT_EQ(a.got[0], std::optional<std::string>(cue));
    // the next request still asks the desktop first
    zenity("/games/b.cue", 0);
    ui_pick_file(nullptr, nullptr, {}, nullptr, a.cb());
    ASSERT_EQ(a.got.size(), 2u);
    EXPECT_EQ(a.got[1], std::optional<std::string>("/games/b.cue"));
}

TEST(PickRequests, TitlesPatternsAndStartsOfTheMediaAndBiosRequests)
{
    CleanSwitches clean;
    lntest::WorkIn w("req");
    // The null entry in the middle is skipped and the pattern after it is still read.
    const char* pats[] = {"*.cue", nullptr, "*.chd"};
    PickRequest r = rom_pick_request(nullptr, "", pats, 3, nullptr, true);
    EXPECT_EQ(r.title, "Select game file");
    EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.cue", "*.chd"}));
    EXPECT_TRUE(r.embedded);
    EXPECT_EQ(r.start, "");
    // A null list gives no patterns, whatever count comes with it.
    EXPECT_TRUE(rom_pick_request(nullptr, "t", nullptr, 5, nullptr, false).patterns.empty());
    // the hint must name a file
    psxtest::set_switch("DEDUZO_DISC_HINT", w.dir.str().c_str());
    EXPECT_EQ(rom_pick_request(nullptr, "t", nullptr, 0, nullptr, false).start, "");
    const std::string hint = w.file("hint.cue");
    psxtest::set_switch("DEDUZO_DISC_HINT", hint.c_str());
    EXPECT_EQ(rom_pick_request(nullptr, "t", nullptr, 0, nullptr, false).start, hint);
    auto m = lntest::disc_model();
    const std::string media = w.file("media.cue");
    snprintf(m->media_path, sizeof m->media_path, "%s", media.c_str());
    // The hint is still set at this point, so the model's media file is shown to take precedence.
    EXPECT_EQ(rom_pick_request(m.get(), "t", nullptr, 0, nullptr, false).start, media);

    // A null title is replaced by the default one. The model has a media file by now, yet the
    // start stays empty: a BIOS pick does not begin at the disc.
    PickRequest b = bios_pick_request(m.get(), nullptr, false);
    EXPECT_EQ(b.title, "Select BIOS file");
    EXPECT_EQ(b.patterns, (std::vector<std::string>{"*.bin", "*.rom"}));
    EXPECT_EQ(b.label, "BIOS image (.bin .rom)");
    EXPECT_EQ(b.start, "");
    const char* bios_pats[] = {"*.BIN"};
    m->bios_patterns = bios_pats;
    m->bios_pattern_count = 0; // a list without a count is no list
    EXPECT_EQ(bios_pick_request(m.get(), "", false).patterns, (std::vector<std::string>{"*.bin", "*.rom"}));
    m->bios_pattern_count = 1;
    snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "/b/scph.bin");
    // With the model's own patterns the label no longer names the two default extensions, and the
    // saved BIOS path becomes the start.
    b = bios_pick_request(m.get(), "B", true);
    EXPECT_EQ(b.patterns, (std::vector<std::string>{"*.BIN"}));
    EXPECT_EQ(b.label, "BIOS image");
    EXPECT_EQ(b.start, "/b/scph.bin");
}

} // namespace
