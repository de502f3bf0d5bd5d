// The shadow mixer and its verifier: the switch and its environment
// override, the taps the mixer records, the verifier's windows (silence,
// agreement, calibration, the degrade ladder), the hand-over of the output,
// the CD-input bypass and the fall back when the two mixes diverge.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "config/psx_switches.h"
#include "devices/spu/audio_shadow.h"
#include "devices/spu/spu_shadow.h"
#include "spu_test_support.h"

namespace {

using namespace spu_test;
using spu::g;

constexpr uint32_t kWindow = 65536;  // frames per judged window
// Equal to the mixer's largest batch, so each chunk is rendered as one batch and 32 chunks fill a
// window exactly.
constexpr uint32_t kChunk = 2048;

// Runs with the shadow mixer switched on and the environment override out of the way, and puts the
// override back afterwards. script() lets a test play the same input with and without the shadow
// and compare the two outputs sample by sample.
class SpuShadowTest : public SpuTest {
protected:
    void SetUp() override
    {
        const char* v = psx_switch_text(PSX_SW_AUDIO_SHADOW);
        // Kept apart from the text because an override set to an empty string is not the same as
        // none: empty switches the shadow off, unset leaves the choice to the setting.
        had_env_ = v != nullptr;
        if (v) saved_env_ = v;
        psx_switch_set(PSX_SW_AUDIO_SHADOW, nullptr);
        // The shadow is switched on before the base class prepares the SPU, because the SPU takes
        // over the switch when it is initialised.
        spu_shadow_set_enabled(1);
        SpuTest::SetUp();
    }
    void TearDown() override
    {
        // The override is restored first, since the call below evaluates it again; in the other
        // order the switch would keep a result reached without it.
        psx_switch_set(PSX_SW_AUDIO_SHADOW, had_env_ ? saved_env_.c_str() : nullptr);
        spu_shadow_set_enabled(0);
        SpuTest::TearDown();
    }

    // Voice 0 loops one sine-like block at a steady level.
    void start_tone()
    {
        // The flags 0x07 mark one block as loop start, loop end and repeat, so the voice plays it
        // over and over. Its 28 samples are one period, which at pitch 0x1000 is 44100 / 28 = 1575
        // Hz.
        put_ram(0x1000, adpcm_block(0x04, 0x07, {0, 2,  3,  4,  5,  6,  7,  7,  7,  6,  5,  4,  3,  2,
                                                 0, -2, -3, -4, -5, -6, -7, -7, -7, -6, -5, -4, -3, -2}));
        spu_write(voice_reg(0, 0), 0x3FFFu);
        spu_write(voice_reg(0, 1), 0x3FFFu);
        spu_write(voice_reg(0, 2), 0x1000u);
        spu_write(voice_reg(0, 3), 0x1000u >> 3);
        spu_write(voice_reg(0, 4), 0x00FFu);
        spu_write(voice_reg(0, 5), 0x1FC0u);
        spu_write(kCtrl, 0x8000u);
        // Key-on comes last because the voice starts from the address that is in its registers at
        // that moment.
        spu_write(kKeyOn, 1u);
    }

    // A fresh SPU with the shadow on or off playing the tone, chunk by
    // chunk under a slowly moving main volume; before each chunk `step`
    // may act. Returns everything that was output.
    std::vector<int16_t> script(bool shadow, uint32_t chunks, const std::function<void(uint32_t)>& step = {})
    {
        spu_shadow_set_enabled(shadow);
        // Calls the base version on purpose. This class's own SetUp() would switch the shadow on
        // again and replace the saved override with the one already cleared.
        SpuTest::SetUp();
        start_tone();
        std::vector<int16_t> out;
        for (uint32_t c = 0; c < chunks; ++c) {
            // Runs before the volume writes, so a step can change anything that lasts for the
            // chunk except the main volume.
            if (step) step(c);
            // The level moves between 0.05 and 0.95 once every 16 chunks, twice per window, which
            // gives the verifier changes to correlate. It depends only on the chunk number, so two
            // runs get identical volumes.
            const double level = 0.5 + 0.45 * std::sin(c * 2.0 * M_PI / 16.0);
            const uint16_t main = (uint16_t)(0x3FFF * level);
            spu_write(kMainL, main);
            spu_write(kMainR, main);
            run_samples(kChunk);
            // Emptied after each chunk because the output ring holds just eight of them and would
            // then overwrite the oldest.
            const std::vector<int16_t> o = pop_all();
            out.insert(out.end(), o.begin(), o.end());
        }
        return out;
    }

    static SpuShadowInfo info()
    {
        SpuShadowInfo i;
        spu_shadow_get_info(&i);
        return i;
    }

    bool had_env_ = false;
    std::string saved_env_;
};

TEST_F(SpuShadowTest, SwitchFollowsTheSettingUnlessTheEnvironmentSays)
{
    // Any override, even an empty or unknown one, beats the setting. A lone "O" counts as on, and
    // so does "offset", while "off" in the three spellings listed counts as off.
    const struct {
        const char* env;  // null: unset
        int setting;
        int expect;
    } cases[] = {
        {nullptr, 1, 1}, {nullptr, 0, 0}, {"1", 0, 1},    {"on", 0, 1},  {"yes", 0, 1},   {"true", 0, 1},
        {"T", 0, 1},     {"O", 0, 1},     {"off", 1, 0},  {"OFF", 1, 0}, {"Off", 1, 0},   {"false", 1, 0},
        {"no", 1, 0},    {"NO", 1, 0},    {"0", 1, 0},    {"", 1, 0},    {"maybe", 1, 0}, {"offset", 0, 1},
    };
    for (const auto& c : cases) {
        psx_switch_set(PSX_SW_AUDIO_SHADOW, c.env);
        // The return value reflects the setting just given and not the effective state, which can
        // differ because of the override.
        EXPECT_EQ(spu_shadow_set_enabled(c.setting), c.setting != 0);
        EXPECT_EQ(spu_shadow_enabled(), c.expect) << (c.env ? c.env : "(unset)") << " over " << c.setting;
        // The reported state follows the switch only after an initialisation.
        spu_init();
        EXPECT_EQ(info().enabled, (uint32_t)c.expect);
        EXPECT_EQ(info().gain, 1.0f);
    }
    psx_switch_set(PSX_SW_AUDIO_SHADOW, "1");
    spu_shadow_set_enabled(0);
    ASSERT_EQ(spu_shadow_enabled(), 1);
    // Changing the override has no effect by itself; the next call that gives the setting makes it
    // count.
    psx_switch_set(PSX_SW_AUDIO_SHADOW, "off");
    EXPECT_EQ(spu_shadow_enabled(), 1) << "evaluated once, until the setting is given again";
    spu_shadow_set_enabled(0);
    EXPECT_EQ(spu_shadow_enabled(), 0);
}

TEST_F(SpuShadowTest, TapsRecordWhatEachVoiceSaw)
{
    spu_write(kCtrl, 0x8000u);
    spu_write(kMainL, 0x2000u);
    spu_write(kMainR, 0x1234u);
    spu_write(voice_reg(5, 0), 0x1000u);
    spu_write(voice_reg(5, 1), 0x7FFFu);
    spu_write(voice_reg(5, 2), 0x0400u);
    spu_write(voice_reg(5, 5), 0x1FC0u);
    // The voice is set up by hand instead of being keyed on, so that its decoded samples, counter
    // and level are known exactly.
    spu::Voice& v = g.voices[5];
    v.active = 1;
    v.env = 0x5000;
    v.env_phase = spu::PH_SUSTAIN;
    for (int k = 0; k < 28; ++k) v.samples[k] = (int16_t)(100 * k);
    // The four taps are the sample before the index, the one at it and the two after it. At index
    // 0 the one before is 0. Near the end of the block the last sample, 2700, is repeated: index
    // 26 needs it once more, index 27 twice more.
    const struct {
        int32_t idx;
        int16_t s[4];
    } cases[] = {
        {0, {0, 0, 100, 200}},
        {12, {1100, 1200, 1300, 1400}},
        {26, {2500, 2600, 2700, 2700}},
        {27, {2600, 2700, 2700, 2700}},
    };
    for (const auto& c : cases) {
        v.sample_idx = c.idx;
        // Set again in each round because rendering moves the counter. At pitch 0x0400 it goes
        // from 0x0A80 to 0x0E80, which does not reach the next sample.
        v.phase = 0x0A80;
        run_samples(1);
        ASSERT_EQ(spu_shadow_tap_count(), 1u);
        const SpuShadowTapFrame& f = spu_shadow_tap_buffer()[0];
        const SpuShadowTapVoice& t = f.voices[5];
        EXPECT_EQ(t.valid, 1u);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(t.s[k], c.s[k]) << "index " << c.idx << ", tap " << k;
        EXPECT_FLOAT_EQ(t.t, 0x0A80 / 4096.0f) << "the counter before this sample's pitch step";
        EXPECT_EQ(t.env, 0x5000) << "the level before this sample's envelope step";
        // Volumes are recorded as half the effective value, which for 0x1000 is the register value
        // itself. 0x7FFF doubled becomes 0xFFFE, which is -2 as a signed value, so its tap is -1.
        EXPECT_EQ(t.vol_l, 0x1000);
        EXPECT_EQ(t.vol_r, (int16_t)0xFFFE >> 1);
        EXPECT_EQ(f.main_l, 0x2000);
        EXPECT_EQ(f.main_r, 0x1234);
        EXPECT_EQ(f.enabled, 1);
        EXPECT_EQ(f.voices[4].valid, 0u) << "an inactive voice";
    }
    spu_write(kCtrl, 0x0000u);
    run_samples(3);
    // The buffer holds the frames of the latest run and does not add up: one per round above,
    // three now. A disabled SPU still records frames, but marks them and leaves the voices out.
    ASSERT_EQ(spu_shadow_tap_count(), 3u);
    EXPECT_EQ(spu_shadow_tap_buffer()[2].enabled, 0);
    EXPECT_EQ(spu_shadow_tap_buffer()[2].voices[5].valid, 0u);

    spu_shadow_set_enabled(0);
    run_samples(2);
    EXPECT_EQ(spu_shadow_tap_count(), 0u) << "no taps while off";
}

// Feeds one window of a square wave whose amplitude moves slowly (or stays
// put), with the shadow at `ratio` of it; returns the window's verdict.
int feed_window(ShadowVerifier* v, float amplitude, float ratio, bool moving, uint32_t* clock)
{
    int verdict = 0;
    for (uint32_t j = 0; j < kWindow; ++j, ++*clock) {
        // The amplitude swings between 0.5 and 1.5 times the given value over 30000 frames, a
        // little more than twice per window.
        const float a = moving ? amplitude * (1.0f + 0.5f * std::sin(*clock * 2.0f * (float)M_PI / 30000.0f))
                               : amplitude;
        const float x = (*clock & 1u) ? a : -a;
        const int r = shadow_verifier_judge(v, x, x, x * ratio, x * ratio);
        if (j + 1 < kWindow) EXPECT_EQ(r, 0) << "verdicts come at window ends";
        else verdict = r;
    }
    return verdict;
}

TEST(ShadowVerifier, WindowsSilenceAgreementAndCalibration)
{
    // Verdict 1 is a pass and 2 a failure. Verdict 0 counts as neither, as for silence or a window
    // used for calibration. A ratio of 0.7 gives three calibration records, then the gain 1 / 0.7
    // = 1.43 brings the shadow to the right level and the next window passes; 0.95 is close enough
    // to leave the gain at 1.
    const struct {
        const char* name;
        float amplitude, ratio;
        bool moving;
        std::vector<int> verdicts;
        bool engaged;
        float gain;
    } cases[] = {
        {"silence never engages", 0.0015f, 1.0f, true, {0, 0, 0, 0}, false, 1.0f},
        {"agreement engages after one window", 0.2f, 1.0f, true, {1, 1}, true, 1.0f},
        // a steady level: the attack of the first window leaves nothing to correlate
        {"a steady level in agreement", 0.2f, 0.95f, false, {2, 1}, true, 1.0f},
        {"30 % quieter: three records, then the gain", 0.2f, 0.7f, true, {0, 0, 0, 1}, true, 1.0f / 0.7f},
        {"30 % quieter at a steady level", 0.2f, 0.7f, false, {2, 0, 0, 0, 1}, true, 1.0f / 0.7f},
        {"a fifth of the level fails", 0.2f, 0.15f, true, {2, 2}, false, 1.0f},
        {"silent shadow fails", 0.2f, 0.0f, true, {2, 2}, false, 1.0f},
    };
    for (const auto& c : cases) {
        auto v = std::make_unique<ShadowVerifier>();
        shadow_verifier_init(v.get());
        uint32_t clock = 0;
        std::vector<int> got;
        for (size_t w = 0; w < c.verdicts.size(); ++w) got.push_back(feed_window(v.get(), c.amplitude, c.ratio, c.moving, &clock));
        EXPECT_EQ(got, c.verdicts) << c.name;
        EXPECT_EQ(v->engaged != 0, c.engaged) << c.name;
        EXPECT_NEAR(v->gain, c.gain, 0.01f) << c.name;
    }
}

TEST(ShadowVerifier, EachDegradeDoublesTheProofUpTo16Windows)
{
    auto v = std::make_unique<ShadowVerifier>();
    shadow_verifier_init(v.get());
    uint32_t clock = 0;
    ASSERT_EQ(feed_window(v.get(), 0.2f, 1.0f, true, &clock), 1);
    ASSERT_TRUE(v->engaged);
    // Passes needed after each degrade. The first engagement took one; the number then doubles and
    // stops at 16, so the fifth degrade asks for no more than the fourth.
    const uint32_t ladder[] = {2, 4, 8, 16, 16};
    for (uint32_t d = 0; d < 5; ++d) {
        EXPECT_EQ(feed_window(v.get(), 0.2f, 0.0f, true, &clock), 2);
        EXPECT_EQ(feed_window(v.get(), 0.2f, 0.0f, true, &clock), 2);
        EXPECT_TRUE(v->engaged) << "two bad windows are tolerated";
        EXPECT_EQ(feed_window(v.get(), 0.2f, 0.0f, true, &clock), 2);
        EXPECT_FALSE(v->engaged) << "degrade " << d + 1;
        EXPECT_EQ(v->degrade_count, d + 1);
        EXPECT_EQ(v->passes_required, ladder[d]);
        // rfind() with position 0 tests for a prefix, so the rest of the message may vary.
        EXPECT_EQ(std::string(v->reason).rfind("shadow/canon correlation 0.00, level ratio 0.00", 0), 0u) << v->reason;
        // Emptied so that the next degrade has to write its reason again to satisfy the check
        // above.
        v->reason[0] = '\0';
        for (uint32_t p = 0; p < ladder[d]; ++p) {
            EXPECT_FALSE(v->engaged) << "pass " << p << " of " << ladder[d];
            EXPECT_EQ(feed_window(v.get(), 0.2f, 1.0f, true, &clock), 1);
        }
        EXPECT_TRUE(v->engaged);
    }
    // once engaged a pass pays off one bad window
    EXPECT_EQ(feed_window(v.get(), 0.2f, 0.0f, true, &clock), 2);
    EXPECT_EQ(feed_window(v.get(), 0.2f, 0.0f, true, &clock), 2);
    EXPECT_EQ(feed_window(v.get(), 0.2f, 1.0f, true, &clock), 1);
    EXPECT_EQ(feed_window(v.get(), 0.2f, 0.0f, true, &clock), 2);
    EXPECT_TRUE(v->engaged);
}

TEST_F(SpuShadowTest, ShadowTakesTheOutputOnlyOnceProven)
{
    const uint32_t chunks = kWindow / kChunk + 8;
    std::vector<SpuShadowInfo> seen;
    // The state is taken before each chunk, so seen[c] describes what chunks 0 to c - 1 led to;
    // the extra entry after the run shows the final state.
    const std::vector<int16_t> shadow = script(true, chunks, [&](uint32_t) { seen.push_back(info()); });
    seen.push_back(info());
    const std::vector<int16_t> canon = script(false, chunks);
    ASSERT_EQ(shadow.size(), canon.size());

    // the batch that completes the first window is already the shadow's
    const size_t proven = 2 * (kWindow - kChunk);
    EXPECT_TRUE(std::equal(canon.begin(), canon.begin() + proven, shadow.begin())) << "unproven: the exact mix";
    EXPECT_EQ(seen[kWindow / kChunk - 1].engaged, 0u);
    EXPECT_EQ(seen[kWindow / kChunk].engaged, 1u);
    double shadow_level = 0, level = 0;
    size_t differing = 0;
    for (size_t i = proven; i < shadow.size(); ++i) {
        shadow_level += std::abs(shadow[i]);
        level += std::abs(canon[i]);
        differing += shadow[i] != canon[i];
    }
    EXPECT_GT(differing, (shadow.size() - proven) / 2) << "the shadow is on the output";
    EXPECT_NEAR(shadow_level / level, 1.0, 0.15) << "at the level of the exact mix";
    const SpuShadowInfo i = seen.back();
    EXPECT_EQ(i.enabled, 1u);
    EXPECT_EQ(i.degrade_count, 0u);
    EXPECT_GT(i.correlation, 0.7f);
    EXPECT_NEAR(i.level_ratio, 1.0f, 0.15f);
    EXPECT_EQ(i.gain, 1.0f);

    // one hand-made frame while engaged: Catmull-Rom half way from 10000
    // to 0, with 0 before and 4000 after, is 5375; at half envelope 2687.5,
    // through two volumes of 16383 / 16384
    script(true, kWindow / kChunk);
    ASSERT_EQ(info().engaged, 1u);
    spu::Voice& v = g.voices[0];
    for (int16_t& s : v.samples) s = 0;
    v.samples[1] = 10000;
    v.samples[3] = 4000;
    v.sample_idx = 1;
    v.phase = 0x800;
    v.env = 0x4000;
    // script() leaves the main volume wherever its curve ended, so it is set again for the
    // calculation below.
    spu_write(kMainL, 0x3FFFu);
    spu_write(kMainR, 0x3FFFu);
    spu_output_flush();
    run_samples(1);
    const std::vector<int16_t> one = pop_all();
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0], (int16_t)(2687.5 * (16383.0 / 16384) * (16383.0 / 16384)));
    EXPECT_EQ(one[1], one[0]);
}

TEST_F(SpuShadowTest, CdInputBypassesTheShadowAtOnce)
{
    const uint32_t engaged_at = kWindow / kChunk;  // first chunk after the first verdict
    // 1500 frames are fewer than the 2048 of a chunk, so a push is used up within the chunk it was
    // made for and leaves nothing behind for later ones.
    const std::vector<int16_t> cd(2 * 1500, 1000);
    const auto step = [&](uint32_t c) {
        if (c == engaged_at + 1) spu_cd_audio_push(cd.data(), 1500);  // CD input not mixed: no bypass
        // CD input is enabled while the ring is empty; the frames pushed from the next chunk on
        // are the first to be mixed.
        if (c == engaged_at + 2) {
            spu_write(0x1F801DB0u, 0x4000u);
            spu_write(kCtrl, 0x8001u);
        }
        if (c >= engaged_at + 3 && c < engaged_at + 6) spu_cd_audio_push(cd.data(), 1500);
    };
    std::vector<SpuShadowInfo> seen;
    testing::internal::CaptureStderr();
    // The wrapper acts first and then records, so seen[c] already includes the register writes for
    // chunk c but not its rendering.
    const std::vector<int16_t> shadow = script(true, engaged_at + 12, [&](uint32_t c) {
        step(c);
        seen.push_back(info());
    });
    const std::string err = testing::internal::GetCapturedStderr();
    // Runs the same steps without the shadow, so that the reference contains the same CD input.
    const std::vector<int16_t> canon = script(false, engaged_at + 12, step);

    EXPECT_EQ(seen[engaged_at + 2].engaged, 1u) << "CD frames that are not mixed change nothing";
    EXPECT_EQ(seen[engaged_at + 4].engaged, 0u);
    EXPECT_STREQ(seen[engaged_at + 4].message, "CD/XA input uses the complete cae canonical mix");
    // Only a few chunks follow the last CD frames, far fewer than the 32 needed for a new window.
    EXPECT_EQ(seen.back().engaged, 0u) << "proof starts over once CD input ends";
    const std::string line = "[spu_shadow] CD/XA input: canonical mix immediately\n";
    // Equal first and last positions mean that the line occurs at most once; the check below makes
    // sure it is there at all.
    EXPECT_EQ(err.find(line), err.rfind(line)) << "once per bypass:\n" << err;
    EXPECT_NE(err.find(line), std::string::npos);
    const size_t from = 2 * kChunk * (engaged_at + 3), to = 2 * kChunk * (engaged_at + 12);
    EXPECT_TRUE(std::equal(canon.begin() + from, canon.begin() + to, shadow.begin() + from))
        << "the exact mix while CD input plays and while the shadow proves itself again";
}

TEST_F(SpuShadowTest, DivergingMixesDegradeToTheExactMix)
{
    // after engaging, voice 0 plays noise: the shadow still mixes its block
    const uint32_t engaged_at = kWindow / kChunk;  // first chunk after the first verdict
    const auto step = [&](uint32_t c) {
        // The change is made once and stays, so the two mixes disagree from here to the end of the
        // run.
        if (c != engaged_at) return;
        spu_write(kCtrl, 0x8000u | (0xFu << 10));  // a noise step nearly every sample
        spu_write(0x1F801D94u, 1u);
    };
    std::vector<SpuShadowInfo> seen;
    testing::internal::CaptureStderr();
    // One window to engage, three bad ones to degrade, and two more chunks: 32 + 96 + 2 = 130.
    const uint32_t chunks = engaged_at + 3 * kWindow / kChunk + 2;
    const std::vector<int16_t> shadow = script(true, chunks, [&](uint32_t c) {
        step(c);
        seen.push_back(info());
    });
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<int16_t> canon = script(false, chunks, step);

    EXPECT_EQ(seen[engaged_at + 1].engaged, 1u);
    EXPECT_EQ(seen[engaged_at + 2 * kWindow / kChunk + 1].engaged, 1u) << "two bad windows are tolerated";
    // Taken before the last chunk, which comes after the third bad window has ended.
    const SpuShadowInfo& last = seen.back();
    EXPECT_EQ(last.engaged, 0u);
    EXPECT_EQ(last.degrade_count, 1u);
    EXPECT_EQ(std::string(last.message).rfind("shadow/canon correlation ", 0), 0u) << last.message;
    EXPECT_NE(std::string(last.message).find("(driver variant or unsupported feature)"), std::string::npos);
    EXPECT_NE(err.find(std::string("[spu_shadow] DEGRADED: reverting to canon SPU mix \xE2\x80\x94 ") + last.message),
              std::string::npos)
        << err;
    // Only the last chunk is compared, as it is rendered after the degrade is complete.
    const size_t from = 2 * kChunk * (chunks - 1);
    EXPECT_TRUE(std::equal(canon.begin() + from, canon.end(), shadow.begin() + from)) << "back on the exact mix";
}

}  // namespace
