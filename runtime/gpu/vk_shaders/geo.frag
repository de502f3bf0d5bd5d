#version 450
// The interpolated colour; its alpha is the pixel's new mask bit.
layout(location = 0) in vec4 v_col;
layout(location = 0) out vec4 colour;

void main() { colour = v_col; }
