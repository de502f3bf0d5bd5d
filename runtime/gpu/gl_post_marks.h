// Bloom-source marks: while a chain reads the mask, every batch's draw is
// followed by a stencil-only draw that sets stencil bit 1 where the batch
// drew 3D or additive pixels and clears it where it covered them with
// anything else, so the mask follows what is on the surface now.
#pragma once

// After an untextured batch's colour draw of n vertices (the geometry
// program, its vertex array and buffer bound). semi: blend mode or -1;
// b3d: the batch holds 3D vertices; lines: drawn as GL lines.
void gl_post_marks_flat(int n, int semi, int b3d, int lines);
// After a textured batch's colour draws (the textured program bound).
// semi: the batch holds semi-transparent primitives.
void gl_post_marks_tex(int n, int semi, int b3d);
