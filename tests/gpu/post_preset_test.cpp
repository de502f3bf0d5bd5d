// The "pfx 1" preset parser: every message with its line, the record a
// valid preset gives, the built-in presets, and where shader files may be
// read from.
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/post_preset.h"
#include "support/temp_dir.h"

namespace {

// Any argument but "refused" loads as "text:<argument>".
char* test_loader(const char* arg, const char*, char* msg, size_t msg_size)
{
    if (strcmp(arg, "refused") == 0) {
        snprintf(msg, msg_size, "loader says no");
        return nullptr;
    }
    const std::string t = std::string("text:") + arg;
    // The copy is on the heap because t ends with this function. The prefix lets a test tell
    // loaded text from the bare argument.
    return strdup(t.c_str());
}

// Parses in the constructor and frees in the destructor, after a failed parse too, so a failing
// ASSERT leaks nothing. Don't copy one: both copies would hold the same shader pointers and free
// them twice.
struct Parsed {
    PfxChain chain;
    int ok;
    char msg[256];
    // The name is "t" in every case. Passing nullptr as the loader selects the one that accepts
    // built-in shaders only.
    explicit Parsed(const std::string& text, PfxShaderLoader loader = test_loader)
    {
        ok = pfx_chain_parse(text.c_str(), "t", loader, "", &chain, msg, sizeof msg);
    }
    ~Parsed() { pfx_chain_free(&chain); }
};

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

std::string passes(int n)
{
    std::string out;
    for (int i = 0; i < n; i++) out += "pass p" + std::to_string(i) + "\nshader s\n";
    return out;
}

// Binary mode keeps the bytes as given, with no line-end translation, so sizes and texts can be
// compared exactly. The temporary stream closes the file at the end of the statement.
void write_file(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

TEST(PostPreset, EveryFailureHasItsMessageAndLine)
{
    const std::string head = "pfx 1\npass a\nshader s\n";
    // Most messages name the line that failed. A missing shader or a blend before the last pass
    // shows only once more of the text is known, so those messages name the pass instead. Sources
    // are resolved as they are read, which is why an input can't name a pass that follows it.
    const struct {
        std::string text;
        const char* msg;
    } cases[] = {
        {"", "line 0: empty preset"},
        {"# only\n\n   # comments\n", "line 3: empty preset"},
        {"pfx 1\n", "line 1: no passes"},
        {"pfx 1 # header and a comment\n", "line 1: no passes"},
        {"pfx 2\n", "line 1: expected 'pfx 1' first"},
        {"pfx 1.0\n", "line 1: expected 'pfx 1' first"},
        {"pfx\n", "line 1: expected 'pfx 1' first"},
        {"\n\npass a\n", "line 3: expected 'pfx 1' first"},
        {"\xEF\xBB\xBFpfx 1\npass a\nshader s\n", "line 1: expected 'pfx 1' first"},
        {"pfx 1\nshader s\n", "line 2: 'shader' outside a pass"},
        {"pfx 1\npfx 1\n", "line 2: 'pfx' outside a pass"},
        {head + "bogus 1\n", "line 4: unknown directive 'bogus'"},
        {head + "pfx 1\n", "line 4: unknown directive 'pfx'"},
        {head + "Shader s\n", "line 4: unknown directive 'Shader'"},
        {"pfx 1\n" + passes(17), "line 34: more than 16 passes"},
        {"pfx 1\npass\n", "line 2: pass needs a name"},
        {"pfx 1\npass a # the name\npass a\n", "line 3: duplicate pass 'a'"},
        {"pfx 1\npass a\nshader\n", "line 3: shader needs an argument"},
        {"pfx 1\npass a\nshader refused\n", "line 3: loader says no"},
        {head + "input u_tex\n", "line 4: input <sampler> <source>"},
        {head + "input\n", "line 4: input <sampler> <source>"},
        {head + repeat("input t source\n", 5), "line 8: more than 4 inputs"},
        {head + "input t previous\n", "line 4: the first pass has no previous"},
        {head + "input t a\n",
         "line 4: unknown input 'a' (source, mask, depth, history, previous or an earlier pass)"},
        {head + "input t b\npass b\nshader s\n",
         "line 4: unknown input 'b' (source, mask, depth, history, previous or an earlier pass)"},
        {head + "input t Source\n",
         "line 4: unknown input 'Source' (source, mask, depth, history, previous or an earlier pass)"},
        {head + "scale 0\n", "line 4: scale must be in (0, 4]"},
        {head + "scale 4.5\n", "line 4: scale must be in (0, 4]"},
        {head + "scale -1\n", "line 4: scale must be in (0, 4]"},
        {head + "scale big\n", "line 4: scale must be in (0, 4]"},
        {head + "scale inf\n", "line 4: scale must be in (0, 4]"},
        {head + "scale\n", "line 4: scale must be in (0, 4]"},
        {head + "format rgb8\n", "line 4: format must be rgba8 or rgba16f"},
        {head + "format\n", "line 4: format must be rgba8 or rgba16f"},
        {head + "filter Linear\n", "line 4: filter must be linear or nearest"},
        {head + "blend add\n", "line 4: blend must be replace or screen"},
        {head + "generated\n", "line 4: generated must be reuse or run"},
        {head + repeat("uniform u 1\n", 9), "line 12: more than 8 uniforms"},
        {head + "uniform\n", "line 4: uniform needs a name"},
        {head + "uniform u 1 2x\n", "line 4: bad number '2x'"},
        {head + "uniform u 0x10\n", "line 4: bad number '0x10'"},
        {head + "uniform u nan\n", "line 4: bad number 'nan'"},
        {head + "uniform u # no values\n", "line 4: uniform 'u' needs 1..4 values"},
        {"pfx 1\npass a\npass b\nshader s\n", "pass 'a' has no shader"},
        {"pfx 1\npass a\nshader s\nblend screen\npass b\nshader s\n", "pass 'a': only the last pass may blend"},
        {"pfx 1\r\npass a\r\nshader s\r\nbogus\r\n", "line 4: unknown directive 'bogus'"},
    };
    for (const auto& c : cases) {
        Parsed p(c.text);
        EXPECT_EQ(p.ok, 0) << c.text;
        EXPECT_STREQ(p.msg, c.msg) << c.text;
        // The failure discards passes read before it, so a caller never sees a half-built chain.
        EXPECT_EQ(p.chain.pass_count, 0) << c.text;
    }
}

TEST(PostPreset, MessagesAreCutToTheCallersBuffer)
{
    PfxChain chain;
    char msg[8];
    EXPECT_EQ(pfx_chain_parse("pfx 1\npass a\nbogus\n", "t", test_loader, "", &chain, msg, sizeof msg), 0);
    EXPECT_STREQ(msg, "line 3:");
}

// Every field of a valid chain, with line feeds and with CR LF.
TEST(PostPreset, ValidPresetGivesTheRecord)
{
    const std::string text =
        "pfx 1   # version\n"
        "\t\n"
        "pass first_pass_with_a_name_longer_than_31\n"
        "  shader one\n"
        "  shader two # replaces the first\n"
        "  input u_src source\n"
        "  input u_m mask\n"
        "  input u_d source_down\n"
        "  input u_h history\n"
        "  scale 0.5px\n"
        "  format rgba16f\n"
        "  filter nearest\n"
        "  generated reuse\n"
        "  uniform u_four 1 2 3 4 5\n"
        "  uniform u_one -0.25 trailing_is_bad_only_as_a_number_too\n"
        "pass mid\n"
        "  shader m\n"
        "  input u_p previous\n"
        "  input u_z depth\n"
        "  scale 4\n"
        "  format rgba8\n"
        "  filter linear\n"
        "  blend replace\n"
        "  generated reuse\n"
        "pass last\n"
        "  shader l\n"
        "  input u_a first_pass_with_a_name_longer_than\n"
        "  input u_b mid\n"
        "  scale 0.5\n"
        "  generated reuse\n"
        "  blend screen\n";
    // the second uniform line's second token is not a number
    {
        Parsed bad(text);
        // The message quotes at most 31 characters of the token, so its last letter is missing.
        EXPECT_STREQ(bad.msg, "line 15: bad number 'trailing_is_bad_only_as_a_numbe'");
    }
    std::string good = text;
    // Removes the token with its leading space, leaving -0.25 as the only value of u_one.
    good.replace(good.find(" trailing"), strlen(" trailing_is_bad_only_as_a_number_too"), "");
    std::string crlf;
    // Turns each line feed into CR LF, so the same text is parsed with both line endings and must
    // give the same record.
    for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);

    for (const std::string& t : {good, crlf}) {
        Parsed p(t);
        ASSERT_EQ(p.ok, 1) << p.msg;
        const PfxChain& c = p.chain;
        EXPECT_STREQ(c.name, "t");
        ASSERT_EQ(c.pass_count, 3);
        // These flags cover the whole chain: the mask is read by the first pass and the depth by
        // the second.
        EXPECT_EQ(c.uses_mask, 1);
        EXPECT_EQ(c.uses_depth, 1);
        const PfxPass& a = c.passes[0];
        // Names are cut to 31 characters, so "longer_than" ends as "longer_t".
        EXPECT_STREQ(a.name, "first_pass_with_a_name_longer_t");
        // The later shader line wins: "one" is loaded first and then replaced.
        EXPECT_STREQ(a.shader, "text:two");
        EXPECT_FLOAT_EQ(a.scale, 0.5f);
        EXPECT_EQ(a.format, PFX_FORMAT_RGBA16F);
        EXPECT_EQ(a.filter, PFX_FILTER_NEAREST);
        EXPECT_EQ(a.generated, PFX_GENERATED_REUSE);
        EXPECT_EQ(a.blend, PFX_BLEND_REPLACE);
        ASSERT_EQ(a.input_count, 4);
        // Inputs keep the order in which the preset lists them.
        const int want_src[] = {PFX_SRC_SOURCE, PFX_SRC_MASK, PFX_SRC_SOURCE_DOWN, PFX_SRC_HISTORY};
        for (int i = 0; i < 4; i++) EXPECT_EQ(a.inputs[i].source, want_src[i]) << i;
        EXPECT_STREQ(a.inputs[3].sampler, "u_h");
        ASSERT_EQ(a.uniform_count, 2);
        EXPECT_STREQ(a.uniforms[0].name, "u_four");
        // The line gives five numbers; the first four are kept and the fifth is dropped without an
        // error.
        EXPECT_EQ(a.uniforms[0].count, 4);
        EXPECT_FLOAT_EQ(a.uniforms[0].values[3], 4.0f);
        EXPECT_EQ(a.uniforms[1].count, 1);
        EXPECT_FLOAT_EQ(a.uniforms[1].values[0], -0.25f);
        // Values beyond the count read as zero, not as leftover memory.
        EXPECT_FLOAT_EQ(a.uniforms[1].values[1], 0.0f);

        const PfxPass& m = c.passes[1];
        // "previous" is resolved while parsing to the index of the pass before, here 0, just as if
        // the pass had been named.
        EXPECT_EQ(m.inputs[0].source, 0);
        EXPECT_EQ(m.inputs[1].source, PFX_SRC_DEPTH);
        EXPECT_FLOAT_EQ(m.scale, 4.0f);  // only the last pass is forced to full size
        EXPECT_EQ(m.generated, PFX_GENERATED_REUSE);
        EXPECT_EQ(m.format, PFX_FORMAT_RGBA8);
        EXPECT_EQ(m.filter, PFX_FILTER_LINEAR);

        const PfxPass& l = c.passes[2];
        EXPECT_EQ(l.inputs[0].source, 0);  // a cut name matches the cut pass name
        EXPECT_EQ(l.inputs[1].source, 1);
        // The last pass asks for scale 0.5 and reuse, but gets full size and run. Its blend mode
        // is kept, as blending is allowed there.
        EXPECT_FLOAT_EQ(l.scale, 1.0f);
        EXPECT_EQ(l.generated, PFX_GENERATED_RUN);
        EXPECT_EQ(l.blend, PFX_BLEND_SCREEN);
    }
}

TEST(PostPreset, BuiltInPresetsParse)
{
    PfxChain c;
    char msg[256];
    ASSERT_EQ(pfx_chain_builtin("bloom", &c, msg, sizeof msg), 1) << msg;
    EXPECT_STREQ(c.name, "bloom");
    ASSERT_EQ(c.pass_count, 8);
    EXPECT_EQ(c.uses_mask, 1);
    EXPECT_EQ(c.uses_depth, 0);
    // The order matters, because inputs refer to passes by index: the composite at 7 reads index
    // 6, which is v3.
    const char* names[] = {"bright", "h1", "v1", "h2", "v2", "h3", "v3", "composite"};
    for (int i = 0; i < 8; i++) {
        EXPECT_STREQ(c.passes[i].name, names[i]);
        ASSERT_NE(c.passes[i].shader, nullptr);
    }
    EXPECT_EQ(c.passes[0].inputs[0].source, PFX_SRC_SOURCE_DOWN);
    EXPECT_EQ(c.passes[0].inputs[1].source, PFX_SRC_MASK);
    EXPECT_FLOAT_EQ(c.passes[0].uniforms[0].values[0], 0.55f);
    // The seven passes before the composite work at a quarter of the size in 16-bit float and may
    // be reused for generated frames.
    for (int i = 0; i < 7; i++) {
        EXPECT_FLOAT_EQ(c.passes[i].scale, 0.25f) << i;
        EXPECT_EQ(c.passes[i].format, PFX_FORMAT_RGBA16F) << i;
        EXPECT_EQ(c.passes[i].generated, PFX_GENERATED_REUSE) << i;
    }
    EXPECT_FLOAT_EQ(c.passes[6].uniforms[0].values[1], 3.0f);
    EXPECT_EQ(c.passes[7].blend, PFX_BLEND_SCREEN);
    EXPECT_EQ(c.passes[7].inputs[0].source, 6);
    EXPECT_STREQ(c.passes[7].shader, pfx_builtin_shader("bloom_composite"));

    // the presenter's bloom strength reaches only the composite pass
    const float v[5] = {1.5f, 9, 9, 9, 9};
    // The return value is the number of passes that have the uniform: one for u_strength, six for
    // u_dir, which h1 to v3 share.
    EXPECT_EQ(pfx_chain_set_uniform(&c, "u_strength", 1, v), 1);
    EXPECT_FLOAT_EQ(c.passes[7].uniforms[0].values[0], 1.5f);
    // A count of 7 is limited to 4, the most a uniform holds, so the read also stays inside the
    // five elements of v.
    EXPECT_EQ(pfx_chain_set_uniform(&c, "u_dir", 7, v), 6);
    EXPECT_EQ(c.passes[1].uniforms[0].count, 4);
    EXPECT_EQ(pfx_chain_set_uniform(&c, "u_dir", 1, v), 6);
    // The call with four values left 9 here. Setting a single value must clear the rest, or old
    // components would linger.
    EXPECT_FLOAT_EQ(c.passes[1].uniforms[0].values[1], 0.0f);
    EXPECT_EQ(pfx_chain_set_uniform(&c, "u_none", 1, v), 0);
    EXPECT_EQ(pfx_chain_set_uniform(&c, "u_strength", 0, v), 0);  // a count of 0 would leave no GLSL type
    EXPECT_EQ(c.passes[7].uniforms[0].count, 1);
    pfx_chain_free(&c);
    // Freeing also resets the chain, which lets the loop below fill the same variable again.
    EXPECT_EQ(c.pass_count, 0);
    EXPECT_EQ(c.passes[0].shader, nullptr);

    for (const char* q : {"fxaa", "fxaa_hq"}) {
        ASSERT_EQ(pfx_chain_builtin(q, &c, msg, sizeof msg), 1) << msg;
        ASSERT_EQ(c.pass_count, 1);
        EXPECT_STREQ(c.passes[0].shader, pfx_builtin_shader("fxaa"));
        // Both presets use one shader and differ in its first uniform: 1 for fxaa_hq and 0 for
        // fxaa.
        EXPECT_FLOAT_EQ(c.passes[0].uniforms[0].values[0], strcmp(q, "fxaa_hq") == 0 ? 1.0f : 0.0f);
        pfx_chain_free(&c);
    }
    EXPECT_EQ(pfx_chain_builtin("sharpen", &c, msg, sizeof msg), 0);
    // No line is named, because the lookup fails before there is a text to parse.
    EXPECT_STREQ(msg, "unknown preset 'sharpen'");
    // Freeing a null chain must do nothing.
    pfx_chain_free(nullptr);
}

// With no loader given, the "builtin:" prefix is required. A bare file name is refused before any
// file is looked for, and an unknown name after the prefix gets a message of its own.
TEST(PostPreset, BuiltInLoaderTakesBuiltInShadersOnly)
{
    const std::string head = "pfx 1\npass a\n";
    Parsed file(head + "shader a.glsl\n", nullptr);
    EXPECT_STREQ(file.msg, "line 3: built-in presets take built-in shaders only: 'a.glsl'");
    Parsed unknown(head + "shader builtin:sharpen\n", nullptr);
    EXPECT_STREQ(unknown.msg, "line 3: unknown built-in shader 'sharpen'");
    Parsed blur(head + "shader builtin:blur\n", nullptr);
    ASSERT_EQ(blur.ok, 1) << blur.msg;
    EXPECT_STREQ(blur.chain.passes[0].shader, pfx_builtin_shader("blur"));
}

// A preset's shader lines stay inside its own folder or the user shader
// folder, whatever files exist elsewhere.
TEST(PostPreset, ShaderNamesCannotLeaveTheTwoFolders)
{
    psxtest::TempDir tmp("pfx");
    const auto preset_dir = tmp / "presets";
    const auto user_dir = tmp / "shaders";
    // The sub folder really exists, so that "sub/../../secret.glsl" would reach a file if it were
    // followed.
    std::filesystem::create_directories(preset_dir / "sub");
    std::filesystem::create_directories(user_dir);
    write_file(preset_dir / "here.glsl", "here");
    // The same name exists in both folders with different text; the preset's own folder is
    // searched first.
    write_file(preset_dir / "both.glsl", "preset wins");
    write_file(user_dir / "both.glsl", "user");
    write_file(user_dir / "user.glsl", "user");
    // This file exists outside both folders, so the refusals below can't come from a missing file.
    write_file(tmp / "secret.glsl", "secret");
    const std::string base = preset_dir.string();
    const std::string user = user_dir.string();

    // A name found in neither folder still gives a path in the preset's folder, so the later open
    // error names that place. Two dots are refused as a whole path component but allowed inside a
    // name, as in "a..b.glsl". Backslashes and drive letters are refused on every platform, not
    // just on Windows.
    const struct {
        std::string arg;
        std::string path;  // "" = refused
    } cases[] = {
        {"here.glsl", base + "/here.glsl"},
        {"both.glsl", base + "/both.glsl"},
        {"user.glsl", user + "/user.glsl"},
        {"missing.glsl", base + "/missing.glsl"},
        {"sub/x.glsl", base + "/sub/x.glsl"},
        {"a..b.glsl", base + "/a..b.glsl"},
        {"../secret.glsl", ""},
        {"sub/../../secret.glsl", ""},
        {"sub\\..\\..\\secret.glsl", ""},
        {"..", ""},
        {(tmp / "secret.glsl").string(), ""},
        {"\\secret.glsl", ""},
        {"C:\\secret.glsl", ""},
        {"c:secret.glsl", ""},
    };
    for (const auto& c : cases) {
        char out[1024] = "", msg[160] = "";
        const int ok = pfx_shader_path(c.arg.c_str(), base.c_str(), user.c_str(), out, sizeof out, msg, sizeof msg);
        // An empty expected path stands for refusal, so the same table drives both outcomes.
        EXPECT_EQ(ok, c.path.empty() ? 0 : 1) << c.arg;
        if (ok) EXPECT_EQ(std::string(out), c.path) << c.arg;
        else EXPECT_EQ(std::string(msg), std::string("shader '") + c.arg +
                                             "' must be inside the preset's folder or assets/shaders");
    }
    char out[16], msg[160];
    // Forty characters can't fit into 16 bytes. The call must fail instead of returning a
    // shortened path, which could name another file.
    EXPECT_EQ(pfx_shader_path(std::string(40, 'a').c_str(), "", "", out, sizeof out, msg, sizeof msg), 0);
}

TEST(PostPreset, PresetFilesLoadTheirShadersFromTheirFolder)
{
    psxtest::TempDir tmp("pfx");
    write_file(tmp / "secret.glsl", "secret");
    std::filesystem::create_directories(tmp / "p");
    write_file(tmp / "p" / "a.glsl", "void main() { o = vec4(1.0); }\n");
    // The shader is named without a folder, so it must be found beside the preset file and not in
    // the directory the test runs in.
    write_file(tmp / "p" / "ok.pfx", "pfx 1\npass a\n  shader a.glsl\n  input u_tex source\n");
    write_file(tmp / "p" / "escape.pfx", "pfx 1\npass a\n  shader ../secret.glsl\n");
    write_file(tmp / "p" / "missing.pfx", "pfx 1\npass a\n  shader b.glsl\n");
    write_file(tmp / "p" / "builtin.pfx", "pfx 1\npass a\n  shader builtin:blur\n");
    const std::string dir = (tmp / "p").string();

    PfxChain c;
    char msg[512];
    const std::string ok = dir + "/ok.pfx";
    ASSERT_EQ(pfx_chain_load_file(ok.c_str(), &c, msg, sizeof msg), 1) << msg;
    // The shader text arrives unchanged, including its final line feed.
    EXPECT_STREQ(c.passes[0].shader, "void main() { o = vec4(1.0); }\n");
    pfx_chain_free(&c);

    // Presets read from files may use built-in shaders as well; only the reverse is forbidden.
    ASSERT_EQ(pfx_chain_load_file((dir + "/builtin.pfx").c_str(), &c, msg, sizeof msg), 1) << msg;
    EXPECT_STREQ(c.passes[0].shader, pfx_builtin_shader("blur"));
    pfx_chain_free(&c);

    EXPECT_EQ(pfx_chain_load_file((dir + "/escape.pfx").c_str(), &c, msg, sizeof msg), 0);
    // The path check's message passes through the parser, which adds the number of the shader
    // line.
    EXPECT_STREQ(msg, "line 3: shader '../secret.glsl' must be inside the preset's folder or assets/shaders");
    EXPECT_EQ(pfx_chain_load_file((dir + "/missing.pfx").c_str(), &c, msg, sizeof msg), 0);
    // A shader that can't be opened is reported with its full path in the preset's folder,
    // although the user folder is searched too.
    EXPECT_EQ(std::string(msg), "line 3: cannot open '" + dir + "/b.glsl'");
    EXPECT_EQ(pfx_chain_load_file((dir + "/none.pfx").c_str(), &c, msg, sizeof msg), 0);
    // Here the preset itself can't be opened, so no line number stands in front.
    EXPECT_EQ(std::string(msg), "cannot open '" + dir + "/none.pfx'");
}

TEST(PostPreset, FilesAboveOneMebibyteAreRefused)
{
    psxtest::TempDir tmp("pfx");
    // The two files lie on either side of the limit: exactly PFX_MAX_FILE bytes must load, and one
    // more must not.
    write_file(tmp / "max", std::string(PFX_MAX_FILE, 'x'));
    write_file(tmp / "over", std::string(PFX_MAX_FILE + 1, 'x'));
    char msg[512];
    char* t = pfx_read_file(tmp.str("max").c_str(), msg, sizeof msg);
    ASSERT_NE(t, nullptr) << msg;
    // The filler has no zero byte, so strlen proves both that the whole file was read and that a
    // terminator follows it.
    EXPECT_EQ(strlen(t), size_t(PFX_MAX_FILE));
    // The caller owns the returned text and releases it with free.
    free(t);
    EXPECT_EQ(pfx_read_file(tmp.str("over").c_str(), msg, sizeof msg), nullptr);
    EXPECT_EQ(std::string(msg), "'" + tmp.str("over") + "' too large");
}

}  // namespace
