// Loaded images, symbol names, stack bounds and stack samples of another
// thread, the same on every OS.
#include "platform/psx_loaded_images.h"
#include "platform/psx_modules.h"
#include "platform/psx_thread_sampler.h"
#include "platform/psx_thread_stack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Kept out of line so that it has an address of its own inside the program's text.
[[gnu::noinline]] int local_code(int x) { return x * 3; }

// Shared by the sampled thread and the test. Relaxed order is enough, since no other data is
// handed over with the flag.
std::atomic<int> s_spin_stop{0};

[[gnu::noinline]] void spin_inner()
{
    while (!s_spin_stop.load(std::memory_order_relaxed)) {
    }
}

// The sampler test needs this function as the second frame. If the call became a jump, no return
// address into it would be on the stack.
[[gnu::noinline]] void spin_outer()
{
    spin_inner();
    asm volatile("" ::: "memory"); // keeps the call from becoming a jump
}

} // namespace

TEST(LoadedImages, TheProgramAndAModuleAreFoundByAddress)
{
    psx_modules_refresh();
    uint64_t base = 0, lo = 0, hi = 0;
    ASSERT_EQ(psx_module_main_text(&base, &lo, &hi), 1);
    const uint64_t code = uint64_t(reinterpret_cast<uintptr_t>(&local_code));
    // The range includes lo and excludes hi. The image base can lie below lo, because headers may
    // come before the code.
    EXPECT_TRUE(lo <= code && code < hi) << "this test's code is in the program's text";
    EXPECT_LE(base, lo);
    uint64_t found_base = 0;
    const char* path = nullptr;
    ASSERT_EQ(psx_module_find(code, 1, &found_base, &path), 1);
    EXPECT_EQ(found_base, base);
    EXPECT_NE(std::string(path).find("test_platform"), std::string::npos) << path;
    // Static, so that it lives in the program's image and not on the stack. It is found only when
    // the second argument is 0, which drops the limit to code.
    static const int data = 1;
    EXPECT_EQ(psx_module_find(uint64_t(uintptr_t(&data)), 1, nullptr, nullptr), 0) << "data is not code";
    EXPECT_EQ(psx_module_find(uint64_t(uintptr_t(&data)), 0, nullptr, nullptr), 1);
    EXPECT_EQ(psx_module_find(16, 0, nullptr, nullptr), 0);

    char err[512] = {};
    // Opened after the refresh above, so the lookup below has to notice an image that is not yet
    // in its list.
    void* m = psx_module_open(TEST_MODULE, err, sizeof err);
    ASSERT_NE(m, nullptr) << err;
    void* answer = psx_module_symbol(m, "psx_test_module_answer");
    ASSERT_NE(answer, nullptr);
    const uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(answer));
    char name[256], module[256];
    uint64_t displacement = 99, module_base = 0;
    // Asks for one byte past the start of the function, so the symbol found must be the one that
    // begins before the address, with a displacement of 1. The starting value 99 shows that the
    // result was really written.
    ASSERT_EQ(psx_symbol_lookup(at + 1, name, sizeof name, &displacement, module, sizeof module, &module_base), 1)
        << "a module opened since the last refresh is found";
    EXPECT_STREQ(name, "psx_test_module_answer");
    EXPECT_EQ(displacement, 1u);
    EXPECT_NE(std::string(module).find("psx_test_module"), std::string::npos) << module;
    EXPECT_EQ(std::strpbrk(module, "/\\"), nullptr) << "the short name";
    EXPECT_LE(module_base, at);
    psx_module_close(m);
    EXPECT_EQ(psx_symbol_lookup(16, name, sizeof name, nullptr, module, sizeof module, nullptr), 0);
    // A failed lookup clears the name left by the successful one, so stale text cannot be printed
    // for an unknown address.
    EXPECT_STREQ(name, "");
}

TEST(ThreadStack, BoundsHoldTheCallersFrameOnEveryThread)
{
    auto check = [] {
        uintptr_t low = 0, high = 0;
        EXPECT_EQ(psx_thread_stack_cached(&low, &high), 0) << "nothing kept before the first ask";
        ASSERT_EQ(psx_thread_stack_bounds(&low, &high), 1);
        // The address of the running frame has to lie strictly between the two bounds.
        const uintptr_t here = uintptr_t(__builtin_frame_address(0));
        EXPECT_LT(low, here);
        EXPECT_LT(here, high);
        uintptr_t low2 = 0, high2 = 0;
        EXPECT_EQ(psx_thread_stack_cached(&low2, &high2), 1);
        EXPECT_EQ(low2, low);
        EXPECT_EQ(high2, high);
        EXPECT_GT(psx_thread_stack_in_use(), 0u);
    };
    // Each check needs a fresh thread, because it expects nothing to be cached yet. The second run
    // shows that the bounds are kept per thread: the first thread's values must not turn up there.
    std::thread(check).join();
    std::thread(check).join();
}

TEST(ThreadSampler, SamplesTheAttachedThreadFromAnother)
{
    std::atomic<int> attached{-1};
    // The flag outlives the test and is left at 1 at its end, so a repeated run in the same
    // process has to reset it.
    s_spin_stop = 0;
    std::thread target([&] {
        attached = psx_thread_sampler_attach();
        EXPECT_EQ(psx_thread_sampler_is_target(), 1);
        uint64_t own[4];
        EXPECT_EQ(psx_thread_sampler_capture(own, 4, 100), -1) << "a thread does not sample itself";
        spin_outer();
    });
    // -1 means that the thread has not tried to attach yet. Waiting matters, because the attach
    // below must come second to be refused.
    while (attached < 0)
        std::this_thread::yield();
    ASSERT_EQ(attached, 1);
    EXPECT_EQ(psx_thread_sampler_is_target(), 0);
    EXPECT_EQ(psx_thread_sampler_attach(), 0) << "the first thread stays the sampled one";
    uint64_t frames[64];
    // innermost first: stopped in the inner spin, then its caller's return
    // address (both functions are a few instructions long)
    const uint64_t inner = uint64_t(reinterpret_cast<uintptr_t>(&spin_inner));
    const uint64_t outer = uint64_t(reinterpret_cast<uintptr_t>(&spin_outer));
    // 64 bytes from the start are taken as the function's extent, as its true size is not known
    // here.
    auto within = [](uint64_t at, uint64_t start) { return at >= start && at < start + 64; };
    int n = -1;
    bool seen = false;
    // The thread reports that it is attached before it reaches the spin, so early samples may
    // catch it elsewhere. Up to 200 tries, with a pause of a millisecond between them, give it
    // time to arrive.
    for (int attempt = 0; attempt < 200 && !seen; ++attempt) {
        n = psx_thread_sampler_capture(frames, 64, 1000);
        ASSERT_GT(n, 0);
        // The count is checked first, so frames[1] is read only if the sample filled it.
        seen = n >= 2 && within(frames[0], inner) && within(frames[1], outer);
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(seen) << "frames: " << n << ", innermost 0x" << std::hex << frames[0] << " (inner 0x" << inner
                      << ", outer 0x" << outer << ")";
    EXPECT_EQ(psx_thread_sampler_capture(frames, 0, 100), -1);
    EXPECT_EQ(psx_thread_sampler_capture(nullptr, 4, 100), -1);
    // Has to come before the join, which would otherwise wait for a spin that never ends.
    s_spin_stop = 1;
    target.join();
}
