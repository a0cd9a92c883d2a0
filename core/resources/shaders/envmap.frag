#version 120
uniform sampler2D environment;
uniform float mixRatio;
varying vec3 reflected;

void main()
{
    vec3 r = normalize(reflected);
    vec2 uv = vec2(0.5 + atan(r.x, -r.z) / 6.2831853, 0.5 + asin(clamp(r.y, -1.0, 1.0)) / 3.1415927);
    vec3 environmentColour = texture2D(environment, uv).rgb;
    gl_FragColor = vec4(mix(gl_Color.rgb, environmentColour, clamp(mixRatio, 0.0, 1.0)), gl_Color.a);
}
