#version 120
// Minnaert's darkening towards the silhouette, for velvet-like surfaces.
uniform float roughness;
varying vec3 normal;
varying vec3 position;

void main()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[0].position.xyz - position * gl_LightSource[0].position.w);
    vec3 v = normalize(-position);
    float nl = max(dot(n, l), 0.0);
    float nv = max(dot(n, v), 0.0);
    float k = clamp(roughness, 0.0, 1.0);
    float diffuse = pow(nl * nv, k) * nl;
    vec4 colour = gl_FrontLightProduct[0].ambient + gl_FrontLightProduct[0].diffuse * diffuse;
    gl_FragColor = vec4(colour.rgb, gl_FrontMaterial.diffuse.a);
}
