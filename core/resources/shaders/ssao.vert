#version 120
// Full-screen pass over the depth image.
varying vec2 texCoord;

void main()
{
    texCoord = gl_MultiTexCoord0.xy;
    gl_Position = gl_Vertex;
}
