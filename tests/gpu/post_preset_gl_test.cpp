// The built-in presets' shaders compile and link on a real driver with the
// declarations the presenter puts before a pass text: the version line,
// the fixed inputs, one sampler per input and one uniform per preset
// uniform. Runs under a real X server with Mesa.
#include <gtest/gtest.h>

#include <string>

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

const char* kTypes[] = {"", "float", "vec2", "vec3", "vec4"};

std::string fragment(const PfxPass& p)
{
    std::string fs =
        "#version 330\nin vec2 v_uv; out vec4 o;\nuniform vec2 u_rcp; uniform vec2 u_size; uniform ivec2 u_org;\n"
        "uniform float u_time; uniform vec4 u_proj;\n";
    for (int j = 0; j < p.input_count; j++) fs += std::string("uniform sampler2D ") + p.inputs[j].sampler + ";\n";
    for (int j = 0; j < p.uniform_count; j++) {
        const std::string decl = std::string(kTypes[p.uniforms[j].count]) + " " + p.uniforms[j].name + ";";
        if (std::string(p.shader).find(decl) == std::string::npos) fs += "uniform " + decl + "\n";
    }
    return fs + p.shader;
}

TEST(PostPresetGl, BuiltInPresetsCompileAndLink)
{
    char err[256] = {};
    ASSERT_TRUE(psx_sdl_video_init(err, sizeof err)) << err;
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_PROFILE_MASK, PSX_GL_CONTEXT_PROFILE_CORE);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MAJOR_VERSION, 3);
    psx_sdl_gl_set_attribute(PSX_GL_CONTEXT_MINOR_VERSION, 3);
    PsxSdlWindow* window = psx_sdl_create_window("pfx test", 64, 64, PSX_WINDOW_OPENGL | PSX_WINDOW_HIDDEN);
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

}  // namespace
