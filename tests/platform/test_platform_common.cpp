// Platform behaviour that must be the same on every OS: fibers, modules,
// the crash handlers, files whose names are not ASCII, the durable write,
// move and append steps, and read handles resolved to their paths.
#include "platform/psx_crash_signals.h"
#include "platform/psx_dirs.h"
#include "platform/psx_fiber_platform.h"
#include "platform/psx_files.h"
#include "platform/psx_modules.h"
#include "platform/psx_thread_stack.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <iterator>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; binary mode keeps line ends untranslated on Windows, so the
// exact comparisons below hold. A file that cannot be opened gives an empty string, not an error,
// so a comparison with real contents still fails.
std::string slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The detour through char8_t makes the path take its bytes as UTF-8 on every OS. A path built from
// plain char would read them in the narrow encoding of the platform, which on Windows need not be
// UTF-8.
fs::path u8(const char* s)
{
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s)));
}

// The way back from u8(): the UTF-8 bytes are copied one for one into a std::string, because the
// psx_ calls take plain char pointers.
std::string utf8_of(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// UTF-8 names as the runtime keeps them ("savés セーブ", "cartão ü")
const fs::path kUnicodeFolder = u8("sav\xC3\xA9s \xE3\x82\xBB\xE3\x83\xBC\xE3\x83\x96");
const fs::path kUnicodeFile = u8("cart\xC3\xA3o \xC3\xBC.mcd");

// Shared by the test and the worker fiber. Both append to steps without a lock, because fibers on
// one thread run only when switched to, so the order of entries is the order of the switches.
struct FiberTrip {
    PsxPlatformFiber* main = nullptr;
    PsxPlatformFiber* worker = nullptr;
    std::vector<int> steps;
    uintptr_t worker_stack_base = 0;
};

// Never returns: each switch to main parks the fiber inside the loop, and the next switch to the
// worker resumes there with i intact. The values 10, 11, 12 therefore show that the fiber's own
// stack survived.
void fiber_body(void* arg)
{
    FiberTrip* t = static_cast<FiberTrip*>(arg);
    for (int i = 0;; ++i) {
        // Being volatile, the array stays a real object on the fiber's stack and has to be written
        // and read back. The product with 0 adds nothing to the step: for i = 2 the entry is 10 +
        // 2 + 0 = 12.
        volatile char frame[256];
        frame[0] = char(i);
        t->steps.push_back(10 + i + frame[0] * 0);
        t->worker_stack_base = psx_thread_stack_base();
        psx_platform_fiber_switch(t->main);
    }
}

} // namespace

TEST(Fibers, SwitchBackAndForthKeepingEachOnesState)
{
    FiberTrip t;
    // The thread has to become a fiber first, as the worker needs one to switch back to.
    t.main = psx_platform_fiber_convert_thread();
    ASSERT_NE(t.main, nullptr);
    EXPECT_EQ(psx_platform_fiber_convert_thread(), t.main) << "a converted thread is converted once";
    EXPECT_EQ(psx_platform_fiber_current(), t.main);
    t.worker = psx_platform_fiber_create(64 * 1024, fiber_body, &t);
    ASSERT_NE(t.worker, nullptr);
    // Round 0 appends 0, the worker appends 10 and switches back, round 1 appends 1, and so on.
    // Starting the worker's numbers at 10 shows in the list which side wrote each entry.
    for (int round = 0; round < 3; ++round) {
        t.steps.push_back(round);
        psx_platform_fiber_switch(t.worker);
        EXPECT_EQ(psx_platform_fiber_current(), t.main);
    }
    EXPECT_EQ(t.steps, (std::vector<int>{0, 10, 1, 11, 2, 12}));
    psx_platform_fiber_switch(t.main); // to itself: nothing happens
    // This has to do nothing, since the test goes on running on t.main in the lines that follow.
    psx_platform_fiber_destroy(t.main); // the running fiber is never freed
    // The worker is still parked in its endless loop at this point. Its frame holds only a
    // pointer, an int and a char array, so no destructor is lost when it is dropped halfway.
    psx_platform_fiber_destroy(t.worker);
    // A stack size of zero or a missing body gives null and no fiber.
    EXPECT_EQ(psx_platform_fiber_create(0, fiber_body, &t), nullptr);
    EXPECT_EQ(psx_platform_fiber_create(4096, nullptr, &t), nullptr);
}

TEST(Modules, LoadsByPathFromAFolderWithANonAsciiName)
{
    psxtest::TempDir t;
    const fs::path folder = t.path() / kUnicodeFolder;
    fs::create_directories(folder);
    // Only the folder is renamed; the module keeps its own file name and with it the extension of
    // the platform.
    const fs::path copy = folder / fs::path(TEST_MODULE).filename();
    fs::copy_file(TEST_MODULE, copy);
    char err[512] = {};
    void* m = psx_module_open(utf8_of(copy).c_str(), err, sizeof err);
    ASSERT_NE(m, nullptr) << err;
    using Answer = int (*)(int);
    // Symbols come back as untyped pointers, so the cast has to match the real signature of the
    // export.
    Answer f = reinterpret_cast<Answer>(psx_module_symbol(m, "psx_test_module_answer"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f(20), 41);
    // On POSIX a plain dlsym on a handle also searches the libraries the module depends on, and
    // would find malloc. The null expected for it below means a lookup has to stay within the
    // module itself.
    EXPECT_EQ(psx_module_symbol(m, "no_such_export"), nullptr);
    // the C library is a dependency of the module, not the module
    EXPECT_EQ(psx_module_symbol(m, "malloc"), nullptr);
    std::vector<std::string> names;
    // The walk takes a plain function pointer, so the lambda captures nothing and gets the vector
    // through user. Returning 0 asks for the next name, and the result is the number of names
    // handed over.
    const int n = psx_module_exports(
        m,
        [](void* user, const char* name) {
            static_cast<std::vector<std::string>*>(user)->push_back(name);
            return 0;
        },
        &names);
    EXPECT_EQ(n, int(names.size()));
    auto listed = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_TRUE(listed("psx_test_module_answer"));
    EXPECT_TRUE(listed("psx_test_module_other"));
    EXPECT_FALSE(listed("psx_test_module_data")) << "data is not a function";
    int seen = 0;
    // The first call raises seen to 1 and answers 1, which ends the walk. The result is 1, so the
    // name that stopped the walk is counted too.
    EXPECT_EQ(psx_module_exports(
                  m, [](void* user, const char*) { return ++*static_cast<int*>(user) == 1 ? 1 : 0; }, &seen),
              1)
        << "a non-zero answer stops the walk";
    // Closed last, because f and the symbol lookups need the module loaded. The names were copied
    // into strings and do not depend on it.
    psx_module_close(m);
}

TEST(Modules, FailuresNameTheModule)
{
    psxtest::TempDir t;
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the loader sees it. This gives a file that exists but cannot be loaded, next to one
    // that is missing.
    std::ofstream(t.path() / "not_a_module.dll") << "text, not code";
    for (const std::string& path : {t.str("missing.dll"), t.str("not_a_module.dll")}) {
        char err[512] = {};
        EXPECT_EQ(psx_module_open(path.c_str(), err, sizeof err), nullptr) << path;
        // The bare file name is searched for, so the wording of the loader's own message may
        // differ between systems.
        EXPECT_NE(std::string(err).find(fs::path(path).filename().string()), std::string::npos) << err;
    }
    // Eight bytes hold seven characters and the terminator, hence the expected length of sizeof
    // err - 1.
    char err[8] = {};
    EXPECT_EQ(psx_module_open(t.str("missing.dll").c_str(), err, sizeof err), nullptr);
    EXPECT_EQ(std::strlen(err), sizeof err - 1) << "the reason is cut to the buffer";
    // Null arguments are answered, not followed: open and symbol give null, the export walk gives
    // -1 to tell failure from an empty list, and close does nothing. With no buffer the reason is
    // dropped.
    EXPECT_EQ(psx_module_open(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(psx_module_symbol(nullptr, "x"), nullptr);
    EXPECT_EQ(psx_module_exports(nullptr, nullptr, nullptr), -1);
    psx_module_close(nullptr);
}

#ifdef _WIN32
// kernel32.dll is the telling case: a search by name would find it on any Windows system, so a
// null result shows that the name was refused before any search.
TEST(Modules, ABareNameIsNotSearchedFor)
{
    // LoadLibrary would look for it in the program's folder and on PATH
    for (const char* name : {"psx_test_module", "psx_test_module.dll", "kernel32.dll", ""}) {
        char err[512] = {};
        EXPECT_EQ(psx_module_open(name, err, sizeof err), nullptr) << name;
        EXPECT_NE(std::string(err).find("loaded by its path"), std::string::npos) << err;
    }
}
#endif

namespace {

// Prints one line that the death tests match as a pattern, so its wording must change together
// with theirs. The stack field is 1 when sp lies above stack_low and no higher than stack_base; sp
// may equal the base because stacks grow down.
void report_fault(const PsxFaultInfo* info)
{
    // a test may print here; the program's own handler writes its report
    // through the signal-safe calls
    std::fprintf(stderr, "fault: signal=%d access=%d addr=%llu stack=%d\n", info->signal_number, info->access,
                 (unsigned long long)info->fault_addr,
                 info->stack_low < info->sp && info->sp <= info->stack_base ? 1 : 0);
    std::fflush(stderr);
}

// Receives only the signal number, unlike report_fault, and its line is matched by the abort test
// in the same way.
void report_abort(int sig)
{
    std::fprintf(stderr, "abort: signal=%d\n", sig);
    std::fflush(stderr);
}

// Filled by position: nothing for the first entry, then the abort handler, then the fault handler.
// It has static lifetime, so the pointer given to the install call stays valid until the process
// ends.
const PsxSignalHandlers kHandlers = {nullptr, report_abort, report_fault};

// How the process ended after a fault of this kind: by the signal on POSIX,
// with the exception's code on Windows.
bool ended_by(int status, int sig, unsigned long win_code)
{
#ifdef _WIN32
    (void)sig;
    // Exit codes such as 0xC0000005 do not fit a positive int and arrive negative. The cast to
    // unsigned long, 32 bits wide on Windows, restores the value to compare.
    return (unsigned long)status == win_code;
#else
    (void)win_code;
    // WTERMSIG means something only once WIFSIGNALED is true, so the order of the two matters.
    return WIFSIGNALED(status) && WTERMSIG(status) == sig;
#endif
}

// Deeper on every call until the stack runs out; the limit only keeps the
// compiler from seeing an endless recursion.
[[gnu::noinline]] int recurse(int depth, int limit)
{
    // Each call takes at least 4096 bytes, so a stack of 8 MB is gone after roughly 2000 calls.
    // Volatile keeps the array from being dropped.
    volatile char frame[4096];
    frame[0] = char(depth);
    if (depth == limit)
        return frame[0];
    // Adding frame[0] after the call keeps this frame alive until the inner call returns. A plain
    // tail call could reuse one frame and never overflow.
    return recurse(depth + 1, limit) + frame[0];
}

} // namespace

TEST(CrashSignals, AFaultIsDescribedAndEndsTheProcess)
{
    // In this style the child runs the test program again from the start instead of going on from
    // a bare fork. The handlers are installed inside the statement, so only the child gets them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Address 16 lies in the first page, which is not mapped, so the write faults. It is read from
    // a volatile so that the compiler cannot see the bad store. The pattern wants that address,
    // access=1 for a write and a stack pointer within its bounds.
    EXPECT_EXIT(
        {
            psx_crash_signals_install(&kHandlers);
            volatile uintptr_t where = 16;
            *reinterpret_cast<volatile int*>(where) = 1;
        },
        [](int status) { return ended_by(status, SIGSEGV, 0xC0000005ul); },
        "fault: signal=" + std::to_string(SIGSEGV) + " access=1 addr=16 stack=1");
    // An abort goes to report_abort and not to report_fault. On Windows the process then ends with
    // exit code 3, the code abort() uses there.
    EXPECT_EXIT(
        {
            psx_crash_signals_install(&kHandlers);
            std::abort();
        },
        [](int status) { return ended_by(status, SIGABRT, 3); }, "abort: signal=" + std::to_string(SIGABRT));
}

#if !defined(__SANITIZE_ADDRESS__)
// (AddressSanitizer takes the overflow for itself.)
TEST(CrashSignals, AStackOverflowStillReachesTheHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The overflowed stack has no room for a handler, so on POSIX it must run on an alternate one.
    // The limit comes from atoi at run time, out of the compiler's sight. Only the signal number
    // is matched, as the faulting address varies.
    EXPECT_EXIT(
        {
            psx_crash_signals_install(&kHandlers);
            recurse(0, std::atoi("2000000000"));
        },
        [](int status) { return ended_by(status, SIGSEGV, 0xC00000FDul); },
        "fault: signal=" + std::to_string(SIGSEGV));
}
#endif

TEST(CrashSignals, CaughtExceptionsPassTheHandlerBy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // On Windows a C++ throw travels as a structured exception that a process-wide handler may see
    // before the catch does. A handler that treated it as a crash would end the process, so exit
    // code 9 is reached only if the throw was let through.
    EXPECT_EXIT(
        {
            psx_crash_signals_install(&kHandlers);
            int caught = 0;
            try {
                throw std::runtime_error("handled");
            } catch (const std::runtime_error&) {
                caught = 1;
            }
            std::exit(caught ? 9 : 1);
        },
        ::testing::ExitedWithCode(9), "");
}

TEST(AtomicWrite, NonAsciiFolderAndFileNames)
{
    psxtest::TempDir t;
    const fs::path folder = t.path() / kUnicodeFolder;
    fs::create_directories(folder);
    const fs::path target = folder / kUnicodeFile;
    std::string err;
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("one"), &err)) << err;
    // The second write finds the target in place and has to replace it.
    ASSERT_TRUE(psx::atomic_write_file(target, std::string("two"), &err)) << err;
    EXPECT_EQ(slurp(target), "two");
    // Here the caller names the temporary. It sits in the target's folder, so the last step can be
    // a rename within one volume.
    EXPECT_EQ(psx::replace_file_via(target, folder / u8("\xC3\xA9.tmp"), "3", 1), psx::ReplaceResult::done);
    EXPECT_EQ(slurp(target), "3");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(utf8_of(e.path().filename()));
    // The whole folder is compared, so a leftover temporary from any of the three writes would
    // show up as an extra name.
    EXPECT_EQ(names, std::vector<std::string>{utf8_of(kUnicodeFile)}) << "no temporary is left";
    const fs::path fresh = folder / u8("\xE3\x82\xBB.bin");
    ASSERT_TRUE(psx::create_file_exclusive(fresh, "x", 1, &err)) << err;
    // The second create must fail and leave the "x" of the first, which is what sets it apart from
    // the replacing writes above.
    EXPECT_FALSE(psx::create_file_exclusive(fresh, "y", 1, &err));
    EXPECT_EQ(err, "already exists");
    EXPECT_EQ(slurp(fresh), "x");
}

TEST(DurableSteps, WriteMoveAndAppend)
{
    psxtest::TempDir t;
    const fs::path tmp = t.path() / "latest.json.tmp", target = t.path() / "latest.json";
    ASSERT_TRUE(psx::write_synced(tmp, "new", 3));
    // The target starts longer than its replacement, 12 bytes against 3, so remains of the old
    // contents would show in the comparison.
    ASSERT_TRUE(psx::write_synced(target, "old contents", 12));
    ASSERT_TRUE(psx::move_durable(tmp, target));
    EXPECT_EQ(slurp(target), "new");
    EXPECT_FALSE(fs::exists(tmp));
    // a move from nothing fails and leaves the target alone
    EXPECT_FALSE(psx::move_durable(tmp, target));
    EXPECT_EQ(slurp(target), "new");
    // A missing folder makes the write fail; it is not created on the way.
    EXPECT_FALSE(psx::write_synced(t.path() / "no-folder" / "x", "x", 1));

    const fs::path log = t.path() / "history.jsonl";
    // The first append creates the file and puts no line feed in front, since there is no earlier
    // line to end.
    ASSERT_TRUE(psx::append_synced(log, "{\"a\":1}\n", 8));
    ASSERT_TRUE(psx::append_synced(log, "{\"b\":2}\n", 8));
    EXPECT_EQ(slurp(log), "{\"a\":1}\n{\"b\":2}\n");
    // a file whose last line was cut short gets its line feed first
    std::ofstream(log, std::ios::app) << "{\"cut";
    // The file ends in {"cut without a line feed, so one is written first. The broken record then
    // spoils only its own line, and {"c":3} stays readable.
    ASSERT_TRUE(psx::append_synced(log, "{\"c\":3}\n", 8));
    EXPECT_EQ(slurp(log), "{\"a\":1}\n{\"b\":2}\n{\"cut\n{\"c\":3}\n");
    EXPECT_FALSE(psx::append_synced(t.path() / "no-folder" / "log", "x", 1));
}

TEST(FileHandle, OpenReadResolvesWhatTheHandleHoldsAndRefusesTheRest)
{
    psxtest::TempDir t;
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the d of dule would be read as part of \xB6.
    const fs::path file = t.path() / u8("m\xC3\xB6" "dule.bin");
    ASSERT_TRUE(psx::atomic_write_file(file, "abc", 3));
    const std::u8string name = file.u8string();
    const int fd = psx_file_open_read(reinterpret_cast<const char*>(name.c_str()));
    ASSERT_GE(fd, 0);
    char resolved[1024];
    ASSERT_EQ(psx_file_handle_resolve(fd, resolved, sizeof resolved), 1);
    // Compares the files themselves and not the spelling, since a resolved path may differ in text
    // when the temporary folder is reached through a link.
    EXPECT_TRUE(fs::equivalent(fs::path(std::u8string(reinterpret_cast<const char8_t*>(resolved))), file))
        << resolved;
    EXPECT_TRUE(fs::path(resolved).is_absolute());
    char tiny[4];
    EXPECT_EQ(psx_file_handle_resolve(fd, tiny, sizeof tiny), 0) << "a path that does not fit";
    psx_file_handle_close(fd);
    // -1 is what a failed open returns, so passing it on unchecked gives a plain failure here too.
    EXPECT_EQ(psx_file_handle_resolve(-1, resolved, sizeof resolved), 0);

    EXPECT_EQ(psx_file_open_read(t.str().c_str()), -1) << "a folder";
    EXPECT_EQ(psx_file_open_read((t.path() / "missing").string().c_str()), -1);
    EXPECT_EQ(psx_file_open_read(nullptr), -1);
}
