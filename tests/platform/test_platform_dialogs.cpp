// Dialogs run zenity as an argument vector: a stand-in zenity on PATH logs
// the arguments it was given, one per line, and answers as the test says.
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/launcher_file_picker.h"
#include "platform/psx_dialogs.h"
#include "support/temp_dir.h"

namespace {

class FakeZenity : public ::testing::Test {
protected:
    psxtest::TempDir dir{"dlg"};
    std::string old_path, old_display;
    bool had_display = false;

    void SetUp() override
    {
        // Copied into strings before the first setenv, since a pointer from getenv may stop being
        // valid once the environment changes.
        old_path = getenv("PATH") ? getenv("PATH") : "";
        // Remembers whether the variable was set at all, so that TearDown can remove it again
        // instead of leaving it empty.
        had_display = getenv("DISPLAY") != nullptr;
        old_display = had_display ? getenv("DISPLAY") : "";
        setenv("PATH", (dir.str() + ":/usr/bin:/bin").c_str(), 1);
        setenv("DISPLAY", ":99", 1);
    }
    void TearDown() override
    {
        setenv("PATH", old_path.c_str(), 1);
        if (had_display) setenv("DISPLAY", old_display.c_str(), 1);
        else unsetenv("DISPLAY");
    }
    // The stand-in prints `answer` (GTK noise first) and exits with `code`;
    // message boxes (--warning/--info) log to a file of their own.
    void install(const std::string& answer, int code)
    {
        const std::string script = dir.str("zenity");
        // The script appends to its logs, so several runs in one test add up, even across a new
        // install(). The noise goes to stderr and the answer to stdout. The answer sits between
        // single quotes in the script and must not contain one itself.
        std::ofstream(script) << "#!/bin/sh\n"
                              << "case \"$1\" in --warning|--info) log=" << dir.str("box.log") << ";; *) log="
                              << dir.str("args.log") << ";; esac\n"
                              << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; done\n"
                              << "echo '(zenity:1): Gtk-WARNING **: noise' >&2\n"
                              << "printf '%s\\n' '" << answer << "'\nexit " << code << "\n";
        // A stream creates files without the execute bit, and without it the script could not be
        // started.
        chmod(script.c_str(), 0755);
    }
    // Returns no lines if the log does not exist. An argument that contains a line break comes
    // back as more than one line.
    std::vector<std::string> logged(const char* name)
    {
        std::ifstream in(dir.str(name));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

TEST_F(FakeZenity, ArgumentsReachTheToolUnparsed)
{
    install("/games/My Game (USA).cue", 0);
    PsxPickRequest r;
    r.title = "Pick `id`; $(rm -rf ~) \"now\"";
    // A filter separates its patterns by spaces and its label by a bar, so the last two patterns
    // would be misread and have to be left out.
    r.patterns = {"*.cue", "*.bin", "bad pattern", "a|b"};
    // For the same reason the bar in the label is expected to come out as a slash.
    r.filter_label = "Discs | images";
    std::string out;
    ASSERT_EQ(psx_dialog_pick(r, &out), PSX_PICK_CHOSEN);
    EXPECT_EQ(out, "/games/My Game (USA).cue");
    // The backticks, the $( ) and the quotes arrive unchanged inside one argument, which shows
    // that no shell has read the title. A filter for all files follows the one asked for.
    const std::vector<std::string> want = {"--file-selection", "--title=Pick `id`; $(rm -rf ~) \"now\"",
                                           "--file-filter=Discs / images | *.cue *.bin",
                                           "--file-filter=All files | *"};
    EXPECT_EQ(logged("args.log"), want);
}

TEST_F(FakeZenity, FolderAndSaveForms)
{
    install("/tmp/x", 0);
    PsxPickRequest r;
    r.kind = PSX_PICK_FOLDER;
    r.start_folder = "/home/p q";
    r.title = "Folder";
    std::string out;
    ASSERT_EQ(psx_dialog_pick(r, &out), PSX_PICK_CHOSEN);
    r.kind = PSX_PICK_SAVE;
    // Without a start folder the second run has to pass no --filename at all.
    r.start_folder.clear();
    ASSERT_EQ(psx_dialog_pick(r, &out), PSX_PICK_CHOSEN);
    // Both runs are in one log: four arguments for the folder, then three for the save. The start
    // folder gains a trailing slash, which makes zenity open that folder instead of preselecting
    // an entry named "p q".
    const std::vector<std::string> want = {"--file-selection", "--title=Folder", "--directory", "--filename=/home/p q/",
                                           "--file-selection", "--title=Folder", "--save"};
    EXPECT_EQ(logged("args.log"), want);
}

TEST_F(FakeZenity, CancelAndToolFailureAreTold)
{
    std::string out = "keep";
    install("", 1);
    // Exit code 1 is the user's cancel, while 255 below means the tool itself failed. Callers need
    // the two apart, because only the second is a reason to try another way of asking.
    EXPECT_EQ(psx_dialog_pick(PsxPickRequest{}, &out), PSX_PICK_CANCELLED);
    install("", 255);
    EXPECT_EQ(psx_dialog_pick(PsxPickRequest{}, &out), PSX_PICK_CANNOT_RUN);
    // an answer that is no absolute path is no choice
    install("Gtk-Message: hello", 0);
    EXPECT_EQ(psx_dialog_pick(PsxPickRequest{}, &out), PSX_PICK_CANCELLED);
    // None of the three outcomes may touch the caller's string.
    EXPECT_EQ(out, "keep");
}

TEST_F(FakeZenity, NoToolOrNoDisplayCannotRun)
{
    setenv("PATH", dir.str().c_str(), 1); // no zenity in it
    std::string out = "keep";
    EXPECT_EQ(psx_dialog_available(), 0);
    EXPECT_EQ(psx_dialog_pick_file("BIOS", "BIOS\0*.bin;*.rom\0", &out), PSX_PICK_CANNOT_RUN);
    // The tool appears in the folder already on PATH, and the answer changes from 0 to 1.
    // Availability therefore has to be looked up on each call and not kept from the first.
    install("/x.bin", 0);
    EXPECT_EQ(psx_dialog_available(), 1);
    // The tool is still there, but without a display it could show nothing, so both calls have to
    // refuse.
    unsetenv("DISPLAY");
    EXPECT_EQ(psx_dialog_available(), 0);
    EXPECT_EQ(psx_dialog_pick_file("BIOS", "BIOS\0*.bin;*.rom\0", &out), PSX_PICK_CANNOT_RUN);
    EXPECT_EQ(out, "keep");
}

TEST_F(FakeZenity, HostFilterBecomesPatterns)
{
    install("/b/scph.bin", 0);
    std::string out;
    // The host filter is a label, a NUL, patterns joined by semicolons and a closing NUL; the
    // literal's own terminator supplies the final one. The patterns come out separated by spaces.
    ASSERT_EQ(psx_dialog_pick_file("BIOS", "BIOS images\0*.bin;*.rom\0", &out), PSX_PICK_CHOSEN);
    EXPECT_EQ(out, "/b/scph.bin");
    const std::vector<std::string> args = logged("args.log");
    // Checked with ASSERT because args[2] on the next lines must exist.
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[2], "--file-filter=BIOS images | *.bin *.rom");
}

TEST(LauncherFileType, PatternsAcceptByExtensionOnly)
{
    const char* bin_rom[] = {"*.bin", "*.rom"};
    const char* any[] = {"*"};
    // None of these may accept a file: a full name, a word without a star, a double extension, an
    // empty entry and a null one. So "scph.bin" does not even match /x/scph.bin.
    const char* odd[] = {"scph.bin", "bin", "*.tar.gz", "", nullptr};
    struct Case {
        const char* path;
        const char* const* pats;
        int count;
        int want;
    } cases[] = {
        {"/b/BIOS.ROM", bin_rom, 2, 1}, {"C:\\b\\scph.bin", bin_rom, 2, 1}, {"/b/scph.bin.bak", bin_rom, 2, 0},
        {"/b/scph", bin_rom, 2, 0},     {"/b.d/scph", bin_rom, 2, 0},       {"/x/anything", any, 1, 1},
        {"/x/scph.bin", odd, 5, 0},     {"/x/a.tar.gz", odd, 5, 0},
    };
    // Only the last extension counts, in any letter case: BIOS.ROM passes for *.rom, scph.bin.bak
    // fails for *.bin. The dot in /b.d/scph belongs to the folder, so that file has no extension.
    for (const Case& c : cases)
        EXPECT_EQ(launcher_file_type_allowed(c.path, c.pats, c.count), c.want) << c.path;
}

TEST_F(FakeZenity, PickerRefusesAnotherTypeWithOneWarning)
{
    const char* pats[] = {"*.bin", "*.rom"};
    char buf[64] = "x";
    install("/b/scph.bin.bak", 0);
    // A refused choice returns 0 and empties the buffer, so the earlier "x" cannot be taken for a
    // path.
    EXPECT_EQ(launcher_try_pick_file("Choose BIOS", pats, 2, "BIOS", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    const std::vector<std::string> box = logged("box.log");
    ASSERT_EQ(box.size(), 5u); // --warning --no-markup --title= and a text of two lines
    EXPECT_EQ(box[2], "--title=Choose BIOS");
    EXPECT_EQ(box[3], "--text=That file type is not allowed for this picker.");

    install("/b/BIOS.ROM", 0);
    EXPECT_EQ(launcher_try_pick_file("Choose BIOS", pats, 2, "BIOS", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "/b/BIOS.ROM");
    // saves are never type-checked; a long answer is cut to the buffer
    install("/b/a-very-long-name.sav", 0);
    char small[8];
    // Seven characters and the terminator fit, giving "/b/a-ve". The result is still 1, so a
    // caller cannot tell from it that the path was cut.
    EXPECT_EQ(launcher_try_pick_save_file(nullptr, pats, 2, nullptr, small, sizeof small), 1);
    EXPECT_STREQ(small, "/b/a-ve");
    // With no buffer to fill, the try form answers -1, while the plain form below has only 0 for
    // every kind of no.
    EXPECT_EQ(launcher_try_pick_file(nullptr, pats, 2, nullptr, nullptr, 0), -1);
    EXPECT_EQ(launcher_pick_file(nullptr, pats, 2, nullptr, nullptr, 0), 0);
    // The box log only grows, so five lines still means that no call after the first one showed a
    // warning.
    EXPECT_EQ(logged("box.log").size(), 5u);
}

} // namespace
