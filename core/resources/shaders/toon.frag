#version 120
// Cartoon shading: the diffuse term cut into four bands.
varying vec3 normal;
varying vec3 position;

void main()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[0].position.xyz - position * gl_LightSource[0].position.w);
    float intensity = max(dot(n, l), 0.0);
    float band = intensity > 0.95 ? 1.0 : intensity > 0.5 ? 0.7 : intensity > 0.25 ? 0.45 : 0.25;
    gl_FragColor = vec4(gl_FrontMaterial.diffuse.rgb * band, gl_FrontMaterial.diffuse.a);
}
