// Derived discs built by the real xdelta3 from a delta made with
// "xdelta3 -e": the cached image, no second decode, the check file that
// lets a changed cache be verified again, and the refusals that leave no
// temporary file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mods/mod_derived_disc.h"
#include "mods/mod_image_digest.h"
#include "mods/psx_sha256_file.h"
#include "platform/psx_process.h"
#include "support/run_program.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace KelvaniteV4;

namespace {

// Sixty-four hex digits standing for a plan's fingerprint; the cached image is named after it.
const char* const kFp = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Makes repeatable bytes in which neighbouring 512-byte blocks differ. With seed 3, byte 0 is 3
// and byte 1 is 10, while byte 512 is 4, because i * 7 has wrapped round to 0 and i >> 9 has added
// 1.
std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7 + (i >> 9));
    return v;
}

void write(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string digest_of(const fs::path& p)
{
    uint8_t d[32];
    EXPECT_EQ(psx_sha256_file(p, d), PSX_FILE_HASH_OK) << p;
    return mod_hex_digest(d);
}

std::vector<fs::path> files_in(const fs::path& dir)
{
    std::vector<fs::path> out;
    // With an error code, a folder that does not exist gives an empty list instead of an
    // exception. An empty result therefore does not prove that the folder is there.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        out.push_back(e.path().filename());
    return out;
}

// A stock image, the image a conversion package turns it into, the delta
// between them and the mods root the cache goes under.
struct DerivedFixture {
    // Declared first and so destroyed last: the paths below lie inside this folder, which has to
    // outlive their use.
    psxtest::TempDir dir{"mr-derived"};
    fs::path stock, wanted, patch, root;
    ModDerivedDiscSpec spec;

    DerivedFixture()
    {
        // A decoder override left by an earlier test would replace the real xdelta3, so the switch
        // is cleared here and again in the destructor.
        psxtest::set_switch("KELVANITE_XDELTA3", nullptr);
        stock = dir.path() / "game.bin";
        wanted = dir.path() / "wanted.bin";
        patch = dir.path() / "conv.vcdiff";
        root = dir.path() / "mods";
        fs::create_directories(root);
        // Forty raw sectors, 94080 bytes. The wanted image changes sectors 5 to 8 and gains two
        // more, which makes 98784 bytes, so the delta has to carry both an edit and a growth.
        std::vector<uint8_t> s = pattern(2352 * 40, 3);
        write(stock, s);
        for (size_t i = 2352 * 5; i < 2352 * 9; ++i)
            s[i] ^= 0x5A;
        s.resize(s.size() + 2352 * 2, 0x11);
        write(wanted, s);
        const std::string xdelta = psx_find_program("xdelta3");
        EXPECT_FALSE(xdelta.empty()) << "xdelta3 is installed by tools/setup.sh";
        // -e encodes, -f overwrites an existing output and -s names the source the delta is taken
        // against.
        const psxtest::ProgramRun r =
            psxtest::run_program(xdelta, {"-e", "-f", "-s", stock.string(), wanted.string(), patch.string()});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        spec.patch = patch;
        // Digests and size are taken from the files just made, so the description fits whatever
        // bytes the installed encoder produced.
        spec.patch_sha256 = digest_of(patch);
        spec.output_size = fs::file_size(wanted);
        spec.output_sha256 = digest_of(wanted);
        spec.label = "conv";
    }
    ~DerivedFixture() { psxtest::set_switch("KELVANITE_XDELTA3", nullptr); }

    // Passes the fixture's current spec, so a test can alter spec first and then build to provoke
    // a refusal.
    bool build(fs::path* out, std::string* error)
    {
        return mod_materialize_derived_disc(root, kFp, stock, &spec, out, error);
    }
};

TEST(ModDerivedDisc, BuiltOnceThenTakenFromTheCache)
{
    DerivedFixture f;
    fs::path out;
    std::string error;
    // The count goes on rising through the whole process, so the tests compare differences and not
    // absolute values.
    const uint64_t runs = mod_derived_disc_decoder_runs();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(f.build(&out, &error)) << error;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, f.root / "cache" / (std::string(kFp) + ".bin"));
    EXPECT_EQ(psxtest::read_text_file(out), psxtest::read_text_file(f.wanted));
    EXPECT_NE(said.find("kelvanite: building derived disc for conv...\n"), std::string::npos) << said;
    EXPECT_NE(said.find("kelvanite: cached derived disc " + out.string() + "\n"), std::string::npos) << said;
    EXPECT_EQ(mod_derived_disc_decoder_runs(), runs + 1);
    EXPECT_EQ(files_in(f.root / "cache").size(), 2u) << "the image and its check file, no temporary";

    fs::path again;
    // Same arguments as before, now with the image and its check file in place. It must succeed
    // with the same path while the decoder count stays at one run.
    ASSERT_TRUE(f.build(&again, &error)) << error;
    EXPECT_EQ(again, out);
    EXPECT_EQ(mod_derived_disc_decoder_runs(), runs + 1) << "a second install starts no decoder";
}

TEST(ModDerivedDisc, ChangedCacheIsVerifiedAgain)
{
    DerivedFixture f;
    fs::path out;
    std::string error;
    ASSERT_TRUE(f.build(&out, &error)) << error;
    const uint64_t runs = mod_derived_disc_decoder_runs();

    // touched but intact: verified by its digest, kept, no decode
    fs::last_write_time(out, fs::last_write_time(out) + std::chrono::seconds(5));
    // The time no longer agrees with the one noted for the cached image, but the bytes still match
    // the digest, so the image is accepted without a decode.
    ASSERT_TRUE(f.build(&out, &error)) << error;
    EXPECT_EQ(mod_derived_disc_decoder_runs(), runs);

    // damaged in place with the size kept: rebuilt
    {
        // Opening for both input and output does not truncate. Byte 100 was 0xBF (3 + 700, modulo
        // 256) and becomes 0x7F, so the size stays right and the content is wrong.
        std::fstream io(out, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(100);
        io.put('\x7f');
    }
    // Set after the block has closed the stream, so a late flush cannot overwrite it. The explicit
    // step makes the change visible even where file times are coarse.
    fs::last_write_time(out, fs::last_write_time(out) + std::chrono::seconds(5));
    ASSERT_TRUE(f.build(&out, &error)) << error;
    EXPECT_EQ(mod_derived_disc_decoder_runs(), runs + 1);
    EXPECT_EQ(psxtest::read_text_file(out), psxtest::read_text_file(f.wanted));
}

TEST(ModDerivedDisc, RefusalsLeaveNoTemporary)
{
    struct Case {
        // One way to spoil a good setup. error_start is a prefix because a message may go on with
        // details such as a path; cache_folder tells whether the refusal comes after the cache
        // folder has been created. It is false for the patch digest alone, which is checked before
        // that.
        const char* name;
        void (*arrange)(DerivedFixture&);
        const char* error_start;
        bool cache_folder;
    } cases[] = {
        {"patch digest", [](DerivedFixture& f) { f.spec.patch_sha256[0] ^= 1; }, "conv: derived-disc patch checksum failed",
         false},
        {"size", [](DerivedFixture& f) { f.spec.output_size -= 1; }, "conv: derived disc has the wrong output size", true},
        {"digest", [](DerivedFixture& f) { f.spec.output_sha256[5] = f.spec.output_sha256[5] == '0' ? '1' : '0'; },
         "conv: derived disc checksum failed", true},
        {"decoder exit",
         [](DerivedFixture& f) {
             const fs::path fake = f.dir.path() / "fake-xdelta3";
             std::ofstream(fake) << "#!/bin/sh\necho partial > \"$8\"\nexit 3\n";
             // Without the execute permission the script could not start, and the case would no
             // longer test an exit code.
             fs::permissions(fake, fs::perms::owner_all);
             psxtest::set_switch("KELVANITE_XDELTA3", fake.string().c_str());
         },
         "trusted xdelta3 decoder failed with exit code 3", true},
        {"decoder missing",
         [](DerivedFixture& f) {
             // An explicit choice that does not exist is an error; the installed xdelta3 is not
             // used in its place.
             psxtest::set_switch("KELVANITE_XDELTA3", (f.dir.path() / "no-such-decoder").string().c_str());
         },
         "this mod needs the trusted xdelta3 decoder, but it is missing: ", true},
    };
    for (const Case& c : cases) {
        // A new fixture per case gives an undamaged spec and an empty mods root, and its
        // destructor takes back any decoder switch the case has set.
        DerivedFixture f;
        c.arrange(f);
        // Starts non-empty so that the check for an empty path below proves that a refusal clears
        // it.
        fs::path out = "x";
        std::string error;
        // Keeps the build messages out of the test log; the captured text is not looked at.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(f.build(&out, &error)) << c.name;
        testing::internal::GetCapturedStdout();
        // rfind with position 0 can match only at the start, so 0 means the message begins with
        // the expected text.
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.name << ": " << error;
        EXPECT_TRUE(out.empty()) << c.name;
        // Checked apart from the listing below, since files_in gives an empty list for a missing
        // folder too.
        EXPECT_EQ(fs::exists(f.root / "cache"), c.cache_folder) << c.name;
        if (c.cache_folder)
            EXPECT_TRUE(files_in(f.root / "cache").empty()) << c.name;
    }
}

TEST(ModDerivedDisc, NoDerivedDiscTouchesNothing)
{
    psxtest::TempDir dir("mr-derived");
    fs::path out = "x";
    std::string error;
    // A null spec means there is nothing to derive: the call succeeds, clears the output path and
    // creates no mods folder. The game image named here does not exist either, so it is not
    // needed.
    EXPECT_TRUE(mod_materialize_derived_disc(dir.path() / "mods", kFp, dir.path() / "game.bin", nullptr, &out, &error));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "mods"));
}

TEST(ModDerivedDisc, EmptySwitchFallsBackToTheDecoderBesideTheMods)
{
    psxtest::TempDir dir("mr-derived");
    // A sibling of the mods folder, not a file inside it. It is given no execute permission, so
    // being found does not depend on one.
    const fs::path beside = dir.path() / "xdelta3";
    std::ofstream(beside) << "#!/bin/sh\n";
    psxtest::set_switch("KELVANITE_XDELTA3", "");
    bool found = false;
    EXPECT_EQ(mod_derived_disc_decoder(dir.path() / "mods", &found), beside);
    EXPECT_TRUE(found);
    // There is no fixture here to clear the switch, and it would carry over into later tests.
    psxtest::set_switch("KELVANITE_XDELTA3", nullptr);
}

} // namespace
