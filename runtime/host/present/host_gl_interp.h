// Temporal blending's host side for the OpenGL presenter: the one
// interpolation schedule and guest frame-flip tracker the presenter reaches
// through its upward row, and the cadence row's blending entries.
#pragma once

struct GpuPresentNeighbours;
struct HostGlCadenceNeighbours;

// Fills the schedule and flip-tracker entries of the presenter's row and
// the blending entries of the cadence row.
void host_gl_interp_fill(GpuPresentNeighbours* up, HostGlCadenceNeighbours* cadence);
