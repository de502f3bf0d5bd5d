// Folders, file facts and the crash-safe writer, the same on every OS:
// pattern listing, kinds, times, ownership, resolved paths and non-ASCII
// names.
#include "platform/psx_dirs.h"
#include "platform/psx_safe_io.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns a path into the UTF-8 bytes the psx_ calls take, whatever the native path encoding is.
std::string utf8_of(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// The opposite of utf8_of; s must not be null, as the string constructor reads up to its
// terminator.
fs::path u8(const char* s) { return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s))); }

// Binary mode gives the exact bytes on every OS; a file that cannot be opened reads as empty.
std::string slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Collects the names in the order they are reported. If the returned count differs from the number
// of calls, a marker entry is added, so the caller's comparison fails and shows the number: a
// failed listing, for example, gives "<count -1>".
std::vector<std::string> matches(const fs::path& dir, const char* pattern, int kind)
{
    std::vector<std::string> names;
    const int n = psx_dir_match(
        utf8_of(dir).c_str(), pattern, kind,
        [](void* user, const char* name) {
            static_cast<std::vector<std::string>*>(user)->push_back(name);
            return 0;
        },
        &names);
    if (n != int(names.size())) names.push_back("<count " + std::to_string(n) + ">");
    return names;
}

} // namespace

TEST(Dirs, PatternsListFilesOrFoldersInByteOrder)
{
    psxtest::TempDir t;
    // c.DLL is there to show that letter case counts on every OS: no *.dll pattern below lists it.
    for (const char* name : {"b.dll", "a.dll", "a.dll.bak", ".hidden.dll", "c.DLL", "x1.so", "x22.so"})
        std::ofstream(t / name) << "x";
    std::ofstream(t.path() / u8("\xC3\xA9t\xC3\xA9.dll")) << "x"; // "été.dll"
    fs::create_directories(t / "cg1" / "inner");
    // A folder with a .dll name, so that the file patterns have to go by kind and not by name
    // alone.
    fs::create_directories(t / "cg2.dll");
    // The star also matches a leading dot, unlike in a shell. Order is by byte value: the dot
    // (0x2E) comes before the letters, and the first byte of "é" (0xC3) after them. The folder
    // "inner" is never listed, because the walk does not go below the given folder.
    struct Case {
        const char* pattern;
        int kind;
        std::vector<std::string> expect;
    } cases[] = {
        {"*.dll", PSX_DIR_FILES, {".hidden.dll", "a.dll", "b.dll", "\xC3\xA9t\xC3\xA9.dll"}},
        {"?.dll", PSX_DIR_FILES, {"a.dll", "b.dll"}},
        {"*.dll*", PSX_DIR_FILES, {".hidden.dll", "a.dll", "a.dll.bak", "b.dll", "\xC3\xA9t\xC3\xA9.dll"}},
        {"x?.so", PSX_DIR_FILES, {"x1.so"}},
        {"x[0-9]*.so", PSX_DIR_FILES, {"x1.so", "x22.so"}},
        {"[!ab]*.dll", PSX_DIR_FILES, {".hidden.dll", "\xC3\xA9t\xC3\xA9.dll"}},
        {"cg*", PSX_DIR_FOLDERS, {"cg1", "cg2.dll"}},
        {"*", PSX_DIR_FOLDERS, {"cg1", "cg2.dll"}},
        {"nothing*", PSX_DIR_FILES, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(t.path(), c.pattern, c.kind), c.expect) << c.pattern;
    int seen = 0;
    // The callback answers 1 on its second call, so the walk ends with a count of 2: the name that
    // stopped it is included, though more files remain.
    EXPECT_EQ(psx_dir_match(utf8_of(t.path()).c_str(), "*", PSX_DIR_FILES,
                            [](void* user, const char*) { return ++*static_cast<int*>(user) == 2 ? 1 : 0; }, &seen),
              2)
        << "a non-zero answer stops the walk";
    // A folder that cannot be listed gives -1, which keeps it apart from the 0 of a folder where
    // nothing matches.
    EXPECT_EQ(psx_dir_match(t.str("missing").c_str(), "*", PSX_DIR_FILES, nullptr, nullptr), -1);
    EXPECT_EQ(psx_dir_match(nullptr, "*", PSX_DIR_FILES, nullptr, nullptr), -1);
}

TEST(Dirs, KindsTimesResolvedPathsAndTouch)
{
    psxtest::TempDir t;
    const fs::path folder = t.path() / u8("sav\xC3\xA9s");
    fs::create_directories(folder / "sub");
    const fs::path file = folder / u8("cart\xC3\xA3o.mcd");
    std::ofstream(file) << "card";
    const std::string f = utf8_of(file), d = utf8_of(folder);
    EXPECT_EQ(psx_path_is_file(f.c_str()), 1);
    EXPECT_EQ(psx_path_is_dir(f.c_str()), 0);
    EXPECT_EQ(psx_path_is_dir(d.c_str()), 1);
    EXPECT_EQ(psx_path_is_file(d.c_str()), 0);
    // A missing path is neither an error nor a kind of its own: the answer is simply 0.
    EXPECT_EQ(psx_path_is_file(t.str("missing").c_str()), 0);

    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const uint64_t mtime = psx_path_mtime(f.c_str());
    // Dividing by 10^9 turns nanoseconds into seconds. The difference is taken between signed
    // values, so a file time slightly ahead of the clock does not wrap round. Two minutes leave
    // room for coarse file times.
    EXPECT_LT(std::llabs(int64_t(mtime / 1000000000ull) - int64_t(now)), 120) << "nanoseconds since 1970";
    // Zero stands for no time, so a caller can compare it without a separate check that the file
    // exists.
    EXPECT_EQ(psx_path_mtime(t.str("missing").c_str()), 0u);

    char resolved[1024];
    // The path goes down into sub and back up. The folder sub has to exist, since POSIX looks up
    // every part of a path, even one that ".." undoes.
    const std::string dotted = utf8_of(folder / "sub" / ".." / file.filename());
    ASSERT_EQ(psx_path_resolve(dotted.c_str(), resolved, sizeof resolved), 1);
    // Compared as files and not as text, because the temporary folder may itself be reached
    // through a link.
    EXPECT_TRUE(fs::equivalent(u8(resolved), file));
    EXPECT_TRUE(u8(resolved).is_absolute());
    EXPECT_EQ(std::string(resolved).find(".."), std::string::npos) << resolved;
    char tiny[4];
    // A path that does not fit is a failure, not a shortened result, since a cut path could name
    // something else.
    EXPECT_EQ(psx_path_resolve(f.c_str(), tiny, sizeof tiny), 0);
    EXPECT_EQ(psx_path_resolve(t.str("missing").c_str(), resolved, sizeof resolved), 0);

    const fs::path marker = folder / "ready";
    // The first call creates the marker and the second finds it; both report success, so callers
    // need not check beforehand.
    EXPECT_EQ(psx_file_touch(utf8_of(marker).c_str()), 1);
    EXPECT_EQ(psx_file_touch(utf8_of(marker).c_str()), 1) << "already there";
    EXPECT_EQ(psx_file_touch(f.c_str()), 1);
    EXPECT_EQ(slurp(file), "card") << "an existing file is left as it is";
    EXPECT_EQ(psx_file_touch(d.c_str()), 0) << "a folder is not a file";
}

TEST(Dirs, OwnFilesArePrivateUntilOthersMayWrite)
{
    psxtest::TempDir t;
    const fs::path file = t / "module.so";
    std::ofstream(file) << "x";
    // Sets the bits outright, so the result does not depend on the umask the test runs under.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(psx_path_private(utf8_of(file).c_str()), 1);
    // A missing file counts as not private, so a caller that checks only this result also refuses
    // it.
    EXPECT_EQ(psx_path_private(t.str("missing").c_str()), 0);
#ifndef _WIN32
    // (Windows keeps no group or world bits: its lists are checked instead.)
    fs::permissions(file, fs::perms::others_write, fs::perm_options::add);
    // One write bit for others is enough to change the answer, although the owner is still the
    // same.
    EXPECT_EQ(psx_path_private(utf8_of(file).c_str()), 0);
#endif
}

TEST(SafeIo, CommitReplacesWholeAndDiscardLeavesNothing)
{
    psxtest::TempDir t;
    const std::string target = utf8_of(t.path() / u8("psx_cr\xC3\xA4sh.txt"));
    std::ofstream(u8(target.c_str())) << "old report";
    char tmp[1024];
    ASSERT_EQ(psx_safe_temp_name(tmp, sizeof tmp, target.c_str()), 1);
    // The process number is part of the name, so two processes writing the same target do not
    // share a temporary. For process 4321 the name ends in ".txt.4321.tmp". It stays in the
    // target's folder, where the final move is a rename.
    EXPECT_EQ(std::string(tmp), target + "." + std::to_string(psx_safe_process_id()) + ".tmp");
    char small[8];
    // Failure is told by the 0, not by an empty buffer: the cut name of seven characters is left
    // in it and must not be used.
    EXPECT_EQ(psx_safe_temp_name(small, sizeof small, target.c_str()), 0);
    EXPECT_EQ(std::string(small).size(), sizeof small - 1) << "cut, and still terminated";

    int fd = psx_safe_create(tmp);
    ASSERT_NE(fd, -1);
    // Two writes make up one report, so each has to carry on where the last one ended.
    EXPECT_EQ(psx_safe_write(fd, "new ", 4), 1);
    EXPECT_EQ(psx_safe_write(fd, "report", 6), 1);
    EXPECT_EQ(slurp(u8(target.c_str())), "old report") << "nothing shows before the commit";
    // The commit takes over the open file, and the temporary's name is free again afterwards, as
    // the next create relies on.
    ASSERT_EQ(psx_safe_commit(fd, tmp, target.c_str(), 1), 1);
    EXPECT_EQ(slurp(u8(target.c_str())), "new report");
    EXPECT_FALSE(fs::exists(u8(tmp)));

    fd = psx_safe_create(tmp);
    ASSERT_NE(fd, -1);
    // Discard gives up the file and its name together; the target keeps the report committed
    // before.
    psx_safe_discard(fd, tmp);
    EXPECT_FALSE(fs::exists(u8(tmp)));
    EXPECT_EQ(slurp(u8(target.c_str())), "new report");

    // a commit that cannot move removes its temporary
    fd = psx_safe_create(tmp);
    ASSERT_NE(fd, -1);
    // The folder does not exist, so the move fails. Nothing is discarded here by the test: the
    // failed commit has already cleaned up.
    EXPECT_EQ(psx_safe_commit(fd, tmp, t.str("no/such/folder/x").c_str(), 0), 0);
    EXPECT_FALSE(fs::exists(u8(tmp)));
    EXPECT_EQ(psx_safe_create(t.str("no/such/folder/x").c_str()), -1);
    EXPECT_EQ(psx_safe_create(""), -1);
    // Counts every entry in the folder: after one commit, one discard and one failed commit only
    // the target may be there.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
}

TEST(SafeIo, MemoryReadsStopAtTheFirstUnreadablePage)
{
    static const char text[] = "readable";
    char out[sizeof text] = {};
    // sizeof text includes the terminator, so nine bytes are copied and out can be compared as a
    // string.
    EXPECT_EQ(psx_safe_read_memory(uint64_t(uintptr_t(text)), out, sizeof text), sizeof text);
    EXPECT_STREQ(out, text);
    // An unreadable address gives a count of 0 instead of a fault, which lets a caller follow
    // pointers it knows nothing about.
    EXPECT_EQ(psx_safe_read_memory(16, out, 8), 0u) << "the first page is never mapped";
    const int64_t wall = psx_safe_wall_seconds();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_LT(std::llabs(wall - int64_t(now)), 5);
    unsigned long other = 0;
    // The join comes before the value is read, so there is no race on other. The calling thread is
    // alive throughout, so its number cannot have been given to the new thread.
    std::thread([&] { other = psx_safe_thread_id(); }).join();
    EXPECT_NE(other, psx_safe_thread_id());
    EXPECT_NE(other, 0u);
}
