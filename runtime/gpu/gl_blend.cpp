// Blend and mask-stencil state of the GL back end (see gl_blend.h). The
// written alpha is always the new pixel's mask bit: alpha factors one, zero.
#include "gpu/gl_blend.h"

#include "gpu/gl_api.h"
#include "gpu/gl_state.h"

void apply_psx_blend(int mode)
{
    const bool acc = g_gld.accurate_blend != 0;
    gl.Enable(GL_BLEND);
    switch (mode & 3) {
    case 0: {
        const float c = acc ? 128.0f / 255.0f : 0.5f;
        gl.BlendColor(c, c, c, c);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GL_CONSTANT_ALPHA, GL_CONSTANT_ALPHA, GL_ONE, GL_ZERO);
        break;
    }
    case 1:
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
        break;
    case 2:
        gl.BlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
        break;
    default: {
        const float c = acc ? 64.0f / 255.0f : 0.25f;
        gl.BlendColor(c, c, c, c);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE, GL_ONE, GL_ZERO);
        break;
    }
    }
}

void gl_blend_off(void)
{
    gl.Disable(GL_BLEND);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
}

void apply_mask_rule(int set, int check)
{
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(1);
    if (check) {
        gl.StencilFunc(GL_EQUAL, 0, 1);
        gl.StencilOp(GL_KEEP, GL_KEEP, set ? GL_INVERT : GL_KEEP);
    } else {
        gl.StencilFunc(GL_ALWAYS, set ? 1 : 0, 1);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
}

void gl_stencil_off(void)
{
    gl.Disable(GL_STENCIL_TEST);
    gl.StencilMask(0xFF);
}
