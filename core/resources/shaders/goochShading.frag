#version 120
// Gooch's technical illustration shading: cool to warm by the light's angle.
varying vec3 normal;
varying vec3 position;

void main()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[0].position.xyz - position * gl_LightSource[0].position.w);
    float t = (dot(n, l) + 1.0) * 0.5;
    vec3 base = gl_FrontMaterial.diffuse.rgb;
    vec3 cool = vec3(0.0, 0.0, 0.55) + 0.25 * base;
    vec3 warm = vec3(0.3, 0.3, 0.0) + 0.5 * base;
    gl_FragColor = vec4(mix(cool, warm, t), gl_FrontMaterial.diffuse.a);
}
