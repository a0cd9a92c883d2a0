#version 120
// Eye-space position and normal for per-fragment lighting from the first fixed-function light.
varying vec3 normal;
varying vec3 position;

void main()
{
    normal = normalize(gl_NormalMatrix * gl_Normal);
    position = vec3(gl_ModelViewMatrix * gl_Vertex);
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
