#version 450
// The interpolated colour with each channel kept to its upper five bits
// (stored as a 5-bit value times 8, as uploads store it); its alpha (the
// batch's mask-set flag) is the pixel's new mask bit.
layout(location = 0) in vec4 v_col;
layout(location = 0) out vec4 colour;

void main() { colour = vec4(floor(v_col.rgb * (255.0 / 8.0) + 0.001) * (8.0 / 255.0), v_col.a); }
