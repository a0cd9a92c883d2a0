#version 120

// Toon shading: the diffuse term falls into a few flat bands, a hard highlight sits on top
// and faces seen edge-on darken to a rim.
uniform float f_bands = 4.0;

varying vec3 v_normal;
varying vec3 v_lightDir;
varying vec3 v_viewDir;

void main()
{
	vec3 n = normalize(v_normal);
	if (!gl_FrontFacing)
		n = -n;
	vec3 l = normalize(v_lightDir);
	vec3 v = normalize(v_viewDir);

	float bands = max(f_bands, 1.0);
	float nl = max(dot(n, l), 0.0);
	float level = ceil(nl * bands) / bands;
	float highlight = step(0.95, max(dot(n, normalize(l + v)), 0.0));
	float rim = step(0.25, max(dot(n, v), 0.0));

	vec3 base = gl_Color.rgb;
	vec3 colour = base * (0.25 + 0.75 * level) + vec3(0.4 * highlight);
	gl_FragColor = vec4(clamp(colour * mix(0.35, 1.0, rim), 0.0, 1.0), gl_Color.a);
}
