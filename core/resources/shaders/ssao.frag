#version 120
// Screen-space ambient occlusion: darkens a pixel by how many nearby samples lie in front of it.
uniform sampler2D depth;
uniform sampler2D colour;
uniform vec2 texelSize;
uniform float radius;
varying vec2 texCoord;

void main()
{
    float centre = texture2D(depth, texCoord).r;
    float occlusion = 0.0;
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) * 0.7853982;
        vec2 offset = vec2(cos(angle), sin(angle)) * texelSize * max(radius, 1.0);
        float sampled = texture2D(depth, texCoord + offset).r;
        occlusion += clamp((centre - sampled) * 50.0, 0.0, 1.0);
    }
    vec4 base = texture2D(colour, texCoord);
    gl_FragColor = vec4(base.rgb * (1.0 - occlusion / 8.0 * 0.6), base.a);
}
