#version 120
// Blinn-Phong with the first light and the front material.
varying vec3 normal;
varying vec3 position;

void main()
{
    vec3 n = normalize(normal);
    vec3 l = normalize(gl_LightSource[0].position.xyz - position * gl_LightSource[0].position.w);
    vec3 v = normalize(-position);
    vec3 h = normalize(l + v);
    float diffuse = max(dot(n, l), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), max(gl_FrontMaterial.shininess, 1.0)) : 0.0;
    vec4 colour = gl_FrontLightProduct[0].ambient + gl_FrontLightProduct[0].diffuse * diffuse
                + gl_FrontLightProduct[0].specular * specular + gl_FrontLightModelProduct.sceneColor;
    gl_FragColor = vec4(colour.rgb, gl_FrontMaterial.diffuse.a);
}
