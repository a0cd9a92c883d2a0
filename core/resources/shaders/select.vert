#version 120
// Selected and highlighted geometry: the fixed-function transform, the colour the material set.
varying vec4 colour;

void main()
{
    colour = gl_Color;
    gl_Position = ftransform();
}
