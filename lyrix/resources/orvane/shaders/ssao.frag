#version 120

// Screen-space ambient occlusion from a depth texture. Each pixel compares its view depth
// with a ring of neighbours; neighbours clearly in front of it hide part of its sky. The
// result is black with the occlusion in alpha, to be blended over the lit image.
uniform sampler2D s_Depth;
uniform vec2 v_invScreenSize;
uniform float f_near = 0.1;
uniform float f_far = 1000.0;
uniform float f_radius = 12.0;     // sample ring radius in pixels
uniform float f_range = 1.0;       // view-depth difference beyond which a neighbour stops counting
uniform float f_strength = 0.8;

varying vec2 v_texCoord2D;

const int kSamples = 16;

float ViewDepth(vec2 uv)
{
	float d = texture2D(s_Depth, uv).r * 2.0 - 1.0;
	return 2.0 * f_near * f_far / (f_far + f_near - d * (f_far - f_near));
}

// Cheap per-pixel rotation so neighbouring pixels use different rings (less banding).
float Noise(vec2 uv)
{
	return fract(sin(dot(uv, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
	float raw = texture2D(s_Depth, v_texCoord2D).r;
	if (raw >= 1.0) {
		// Background: nothing to occlude.
		gl_FragColor = vec4(0.0);
		return;
	}
	float depth = ViewDepth(v_texCoord2D);
	float angle0 = Noise(v_texCoord2D) * 6.2831853;

	float occlusion = 0.0;
	for (int i = 0; i < kSamples; ++i) {
		float t = (float(i) + 0.5) / float(kSamples);
		float angle = angle0 + float(i) * 2.3999632;   // golden angle spiral
		vec2 offset = vec2(cos(angle), sin(angle)) * f_radius * sqrt(t);
		float sampleDepth = ViewDepth(v_texCoord2D + offset * v_invScreenSize);
		float delta = depth - sampleDepth;
		// In front of us and close enough to matter; far jumps are other objects.
		occlusion += step(0.02, delta) * (1.0 - smoothstep(0.0, f_range, delta));
	}
	occlusion = clamp(occlusion / float(kSamples) * f_strength, 0.0, 1.0);
	gl_FragColor = vec4(0.0, 0.0, 0.0, occlusion);
}
