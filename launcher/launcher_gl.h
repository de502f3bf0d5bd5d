// The few OpenGL calls the launcher makes itself (its textures), looked up
// through the platform once a context exists.
#pragma once
#include <GL/glcorearb.h>

struct LauncherGl {
    PFNGLGETINTEGERVPROC GetIntegerv;
    PFNGLGENTEXTURESPROC GenTextures;
    PFNGLDELETETEXTURESPROC DeleteTextures;
    PFNGLBINDTEXTUREPROC BindTexture;
    PFNGLTEXPARAMETERIPROC TexParameteri;
    PFNGLTEXIMAGE2DPROC TexImage2D;
    PFNGLPIXELSTOREIPROC PixelStorei;
    PFNGLGETTEXIMAGEPROC GetTexImage;
};

// Null until SDL's GL library is loaded (a GL window exists) or when a
// call is missing.
const LauncherGl* launcher_gl(void);
