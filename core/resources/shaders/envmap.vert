#version 120
// Reflection vector in eye space for a latitude-longitude environment image.
varying vec3 reflected;

void main()
{
    vec3 position = normalize(vec3(gl_ModelViewMatrix * gl_Vertex));
    vec3 normal = normalize(gl_NormalMatrix * gl_Normal);
    reflected = reflect(position, normal);
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
