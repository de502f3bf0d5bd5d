// GLSL 3.30 sources of the OpenGL renderer's programs.
#pragma once

extern const char* const GL_FULLSCREEN_VS; // full-screen triangle, u_uv_rect
extern const char* const GL_PRESENT_FS;
extern const char* const GL_INTERP_FS;
extern const char* const GEO_VS;
extern const char* const GL_GEO_FS;
extern const char* const GL_TEX_VS;
extern const char* const GL_TEX_FS;
extern const char* const GL_BLIT_VS;
extern const char* const GL_BLIT_HI_VS;
extern const char* const GL_BLIT_FS;
extern const char* const GL_PLAIN_VS; // full-screen triangle, no varyings
extern const char* const GL_PACK_FS;
extern const char* const GL_STENCIL_FS;
