#version 120

// Minnaert shading: Lambert darkened toward the silhouette, as velvet or the Moon look.
// f_minnaertK 1 is plain Lambert; larger values darken the limb more.
uniform float f_minnaertK = 1.5;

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

	float nl = max(dot(n, l), 0.0);
	// Kept off 0 so that pow stays defined at the silhouette.
	float nv = max(dot(n, v), 1e-4);
	float diffuse = nl * pow(nl * nv, f_minnaertK - 1.0);

	vec3 base = gl_Color.rgb;
	vec3 ambient = gl_LightModel.ambient.rgb + gl_LightSource[0].ambient.rgb;
	vec3 colour = base * (ambient + gl_LightSource[0].diffuse.rgb * diffuse);
	gl_FragColor = vec4(clamp(colour, 0.0, 1.0), gl_Color.a);
}
