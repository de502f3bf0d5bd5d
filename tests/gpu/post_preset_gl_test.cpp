// The built-in presets' shaders compile and link on a real driver with the
// declarations the presenter puts before a pass text: the version line,
// the fixed inputs, one sampler per input and one uniform per preset
// uniform the text does not declare itself. Runs under a real X server
// with Mesa.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "gpu/gl_post.h"
#include "gpu/gl_programs.h"
#include "gpu/gl_renderer.h"
#include "gpu/post_preset.h"
#include "platform/psx_sdl_display.h"
#include "platform/psx_sdl_video.h"

namespace {

const char* kFullScreenVs =
    "#version 330\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "    v_uv = p;\n"
    "    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);\n"
    "}\n";

// The presenter's own composition of a pass's fragment text.
std::string fragment(const PfxPass& p)
{
    char* fs = pfx_compose_fragment(&p);
    std::string text = fs ? fs : "";
    free(fs);
    return text;
}

// One hidden window for the program; each test makes its context on it.
PsxSdlWindow* gl_window()
{
    static PsxSdlWindow* window;
    char err[256] = {};
    if (window || !psx_sdl_video_init(err, sizeof err)) return window;
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_PROFILE_MASK, PSX_GL_CONTEXT_PROFILE_CORE);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MINOR_VERSION, 3);
    window = psx_sdl_create_window("pfx test", 64, 64, PSX_WINDOW_OPENGL | PSX_WINDOW_HIDDEN);
    return window;
}

TEST(PostPresetGl, BuiltInPresetsCompileAndLink)
{
    PsxSdlWindow* window = gl_window();
    ASSERT_NE(window, nullptr) << psx_sdl_get_error();
    ASSERT_EQ(gl_renderer_init_context(window), 1);
    for (const char* preset : {"bloom", "fxaa", "fxaa_hq"}) {
        PfxChain chain;
        char msg[256];
        ASSERT_EQ(pfx_chain_builtin(preset, &chain, msg, sizeof msg), 1) << msg;
        for (int i = 0; i < chain.pass_count; i++) {
            const std::string fs = fragment(chain.passes[i]);
            EXPECT_NE(build_program(kFullScreenVs, fs.c_str()), 0u) << preset << " " << chain.passes[i].name;
        }
        pfx_chain_free(&chain);
    }
    gl_renderer_shutdown();
}

// A text that declares a preset uniform itself keeps its declaration
// (a second one would not compile); the others are added.
char* own_decl(const char*, const char*, char*, size_t)
{
    const char text[] = "uniform vec2 u_dir;\nvoid main() { o = vec4(u_dir, u_gain, 1.0) * texture(u_tex, v_uv); }\n";
    char* t = (char*)malloc(sizeof text);
    memcpy(t, text, sizeof text);
    return t;
}

TEST(PostPresetGl, AUniformTheTextDeclaresIsNotDeclaredAgain)
{
    PsxSdlWindow* window = gl_window();
    ASSERT_NE(window, nullptr) << psx_sdl_get_error();
    ASSERT_EQ(gl_renderer_init_context(window), 1);
    PfxChain chain;
    char msg[256];
    ASSERT_EQ(pfx_chain_parse("pfx 1\npass a\n shader x\n input u_tex source\n uniform u_dir 1 0\n uniform u_gain 2\n",
                              "own", own_decl, "", &chain, msg, sizeof msg),
              1)
        << msg;
    const std::string fs = fragment(chain.passes[0]);
    EXPECT_EQ(fs.find("uniform vec2 u_dir;"), fs.rfind("uniform vec2 u_dir;")) << fs;
    EXPECT_NE(fs.find("uniform float u_gain;\n"), std::string::npos) << fs;
    EXPECT_NE(build_program(kFullScreenVs, fs.c_str()), 0u) << fs;
    pfx_chain_free(&chain);
    gl_renderer_shutdown();
}

}  // namespace
