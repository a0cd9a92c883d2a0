#version 120
// Silhouette pass: the geometry pushed out along its normal by the outline width.
uniform float width;

void main()
{
    vec4 position = gl_Vertex + vec4(gl_Normal * width, 0.0);
    gl_Position = gl_ModelViewProjectionMatrix * position;
}
