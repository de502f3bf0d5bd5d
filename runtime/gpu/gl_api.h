// OpenGL entry points of the renderer: loaded once when its context is
// made, called only through this table. A name counts as present only when
// the context's version (or an extension it lists) has it, since GLX hands
// out a pointer for any name.
#pragma once
#include <GL/glcorearb.h>

// name, pointer type, version (major*10+minor), extension ("" none), required
#define GL_API_ENTRIES(X)                                                                     \
    X(GetString, PFNGLGETSTRINGPROC, 10, "", 1)                                               \
    X(GetStringi, PFNGLGETSTRINGIPROC, 30, "", 1)                                             \
    X(GetIntegerv, PFNGLGETINTEGERVPROC, 10, "", 1)                                           \
    X(GetFloatv, PFNGLGETFLOATVPROC, 10, "", 1)                                               \
    X(GetError, PFNGLGETERRORPROC, 10, "", 1)                                                 \
    X(Enable, PFNGLENABLEPROC, 10, "", 1)                                                     \
    X(Disable, PFNGLDISABLEPROC, 10, "", 1)                                                   \
    X(Viewport, PFNGLVIEWPORTPROC, 10, "", 1)                                                 \
    X(Scissor, PFNGLSCISSORPROC, 10, "", 1)                                                   \
    X(Clear, PFNGLCLEARPROC, 10, "", 1)                                                       \
    X(ClearColor, PFNGLCLEARCOLORPROC, 10, "", 1)                                             \
    X(ClearBufferuiv, PFNGLCLEARBUFFERUIVPROC, 30, "", 1)                                     \
    X(DepthMask, PFNGLDEPTHMASKPROC, 10, "", 1)                                               \
    X(DepthFunc, PFNGLDEPTHFUNCPROC, 10, "", 1)                                               \
    X(GetBooleanv, PFNGLGETBOOLEANVPROC, 10, "", 1)                                           \
    X(ClearStencil, PFNGLCLEARSTENCILPROC, 10, "", 1)                                         \
    X(ColorMask, PFNGLCOLORMASKPROC, 10, "", 1)                                               \
    X(StencilMask, PFNGLSTENCILMASKPROC, 10, "", 1)                                           \
    X(StencilFunc, PFNGLSTENCILFUNCPROC, 10, "", 1)                                           \
    X(StencilOp, PFNGLSTENCILOPPROC, 10, "", 1)                                               \
    X(BlendFunc, PFNGLBLENDFUNCPROC, 10, "", 1)                                               \
    X(LineWidth, PFNGLLINEWIDTHPROC, 10, "", 1)                                               \
    X(Finish, PFNGLFINISHPROC, 10, "", 1)                                                     \
    X(Flush, PFNGLFLUSHPROC, 10, "", 1)                                                       \
    X(ReadPixels, PFNGLREADPIXELSPROC, 10, "", 1)                                             \
    X(PixelStorei, PFNGLPIXELSTOREIPROC, 10, "", 1)                                           \
    X(GenTextures, PFNGLGENTEXTURESPROC, 11, "", 1)                                           \
    X(DeleteTextures, PFNGLDELETETEXTURESPROC, 11, "", 1)                                     \
    X(BindTexture, PFNGLBINDTEXTUREPROC, 11, "", 1)                                           \
    X(TexParameteri, PFNGLTEXPARAMETERIPROC, 10, "", 1)                                       \
    X(TexImage2D, PFNGLTEXIMAGE2DPROC, 10, "", 1)                                             \
    X(TexSubImage2D, PFNGLTEXSUBIMAGE2DPROC, 11, "", 1)                                       \
    X(DrawArrays, PFNGLDRAWARRAYSPROC, 11, "", 1)                                             \
    X(CreateShader, PFNGLCREATESHADERPROC, 20, "", 1)                                         \
    X(ShaderSource, PFNGLSHADERSOURCEPROC, 20, "", 1)                                         \
    X(CompileShader, PFNGLCOMPILESHADERPROC, 20, "", 1)                                       \
    X(GetShaderiv, PFNGLGETSHADERIVPROC, 20, "", 1)                                           \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC, 20, "", 1)                                 \
    X(DeleteShader, PFNGLDELETESHADERPROC, 20, "", 1)                                         \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC, 20, "", 1)                                       \
    X(AttachShader, PFNGLATTACHSHADERPROC, 20, "", 1)                                         \
    X(LinkProgram, PFNGLLINKPROGRAMPROC, 20, "", 1)                                           \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC, 20, "", 1)                                         \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC, 20, "", 1)                               \
    X(UseProgram, PFNGLUSEPROGRAMPROC, 20, "", 1)                                             \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC, 20, "", 1)                             \
    X(Uniform1i, PFNGLUNIFORM1IPROC, 20, "", 1)                                               \
    X(Uniform1f, PFNGLUNIFORM1FPROC, 20, "", 1)                                               \
    X(Uniform2i, PFNGLUNIFORM2IPROC, 20, "", 1)                                               \
    X(Uniform4i, PFNGLUNIFORM4IPROC, 20, "", 1)                                               \
    X(Uniform2f, PFNGLUNIFORM2FPROC, 20, "", 1)                                               \
    X(Uniform4f, PFNGLUNIFORM4FPROC, 20, "", 1)                                               \
    X(Uniform3f, PFNGLUNIFORM3FPROC, 20, "", 1)                                               \
    X(Uniform4fv, PFNGLUNIFORM4FVPROC, 20, "", 1)                                             \
    X(BlendColor, PFNGLBLENDCOLORPROC, 14, "", 1)                                             \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC, 14, "", 1)                               \
    X(BlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC, 20, "", 1)                       \
    X(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC, 30, "", 1)                                   \
    X(BindVertexArray, PFNGLBINDVERTEXARRAYPROC, 30, "", 1)                                   \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC, 13, "", 1)                                       \
    X(GenBuffers, PFNGLGENBUFFERSPROC, 15, "", 1)                                             \
    X(GenerateMipmap, PFNGLGENERATEMIPMAPPROC, 30, "", 1)                                     \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC, 15, "", 1)                                       \
    X(DeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC, 30, "", 1)                             \
    X(BindBuffer, PFNGLBINDBUFFERPROC, 15, "", 1)                                             \
    X(BufferData, PFNGLBUFFERDATAPROC, 15, "", 1)                                             \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC, 20, "", 1)                           \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC, 20, "", 1)                   \
    X(BindFragDataLocationIndexed, PFNGLBINDFRAGDATALOCATIONINDEXEDPROC, 33,                  \
      "GL_ARB_blend_func_extended", 1)                                                        \
    X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC, 30, "GL_ARB_framebuffer_object", 1)          \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, 30, "GL_ARB_framebuffer_object", 1)          \
    X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC, 30, "GL_ARB_framebuffer_object", 1)    \
    X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC, 30, "GL_ARB_framebuffer_object", 1) \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC, 30, "GL_ARB_framebuffer_object", 1) \
    X(BlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC, 30, "GL_ARB_framebuffer_object", 1)          \
    X(GenRenderbuffers, PFNGLGENRENDERBUFFERSPROC, 30, "GL_ARB_framebuffer_object", 1)        \
    X(DeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC, 30, "GL_ARB_framebuffer_object", 1)  \
    X(BindRenderbuffer, PFNGLBINDRENDERBUFFERPROC, 30, "GL_ARB_framebuffer_object", 1)        \
    X(RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC, 30, "GL_ARB_framebuffer_object", 1)  \
    X(FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC, 30, "GL_ARB_framebuffer_object", 1) \
    X(GenQueries, PFNGLGENQUERIESPROC, 15, "", 0)                                             \
    X(BeginQuery, PFNGLBEGINQUERYPROC, 15, "", 0)                                             \
    X(EndQuery, PFNGLENDQUERYPROC, 15, "", 0)                                                 \
    X(GetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VPROC, 33, "GL_ARB_timer_query", 0)         \
    X(QueryCounter, PFNGLQUERYCOUNTERPROC, 33, "GL_ARB_timer_query", 0)                       \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC, 20, "", 0)                                       \
    X(FenceSync, PFNGLFENCESYNCPROC, 32, "GL_ARB_sync", 0)                                    \
    X(WaitSync, PFNGLWAITSYNCPROC, 32, "GL_ARB_sync", 0)                                      \
    X(DeleteSync, PFNGLDELETESYNCPROC, 32, "GL_ARB_sync", 0)

// Turns the entry list into a table of typed function pointers, one field per list row, in list
// order. The loader expands the same list into name and requirement rows, so a field and its row
// share an index without any hand-kept numbering. The table has to be filled by gl_api_load while
// a context is current before anything calls through it. After a successful load the entries
// marked 1 are set, while those marked 0 may be null and need a test before use. After a failed
// load every field is null.
struct GlApi {
// Only the name and type matter here; version, extension and the required mark go to the loader's
// rows instead. X(GenTextures, PFNGLGENTEXTURESPROC, 11, "", 1) becomes the field
// "PFNGLGENTEXTURESPROC GenTextures;" here and the row {"glGenTextures", 11, "", 1} in gl_api.cpp.
// The field has no gl prefix, so a call reads gl.GenTextures(...), while the row adds the prefix
// for the lookup. The semicolon belongs to this macro because the list puts nothing between its
// rows.
#define GL_API_FIELD(name, type, ver, ext, req) type name;
    // A new entry needs just one row in the list, since field and loader row both come from it.
    // Keep every member a plain pointer from the list: the loader walks the struct as an array,
    // and a member added by hand would shift the pairing and trip the size assertion. An entry
    // with an extension is accepted either way: on a 3.2 context BindFragDataLocationIndexed fails
    // the test 32 >= 33 and is kept only if GL_ARB_blend_func_extended is listed. GetStringi is
    // required at 30 with no extension, so a context reporting less than 3.0 does not load.
    GL_API_ENTRIES(GL_API_FIELD)
#undef GL_API_FIELD
};

// The single table shared by all users of this header, defined in gl_api.cpp. Being a global it
// starts out zeroed, so gl_api_empty gives 1 before the first load. Each load overwrites it as a
// whole and there is no lock, so loading or clearing must not overlap with calls made through it.
// The calls themselves act on whatever context is current on the calling thread; the table does
// not remember which context it was loaded from.
extern GlApi gl;

// What gl_api_load looks names up with; the platform's by default.
typedef void* (*GlProcLookup)(const char* name);

// Fills the table from the current context. 1 when every required entry is
// present; else 0, the table emptied and *missing naming the first absent one.
int gl_api_load(GlProcLookup lookup, const char** missing);
// Empties the table (every entry null).
void gl_api_clear(void);
// 1 when no entry is set (nothing can reach the driver).
int gl_api_empty(void);
// "major.minor" of a GL_VERSION string as major*10+minor; 0 unreadable.
int gl_api_parse_version(const char* version);
