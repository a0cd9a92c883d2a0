#version 120

// Blinn-Phong with light 0 and the front material, evaluated per fragment.
varying vec3 v_normal;
varying vec3 v_eyePos;

void main()
{
	vec3 n = normalize(v_normal);
	if (!gl_FrontFacing)
		n = -n;
	vec4 lightPos = gl_LightSource[0].position;
	vec3 l = normalize(lightPos.xyz - v_eyePos * lightPos.w);
	vec3 v = normalize(-v_eyePos);
	vec3 h = normalize(l + v);

	float nl = max(dot(n, l), 0.0);
	float highlight = 0.0;
	if (nl > 0.0)
		highlight = pow(max(dot(n, h), 0.0), max(gl_FrontMaterial.shininess, 1.0));

	vec4 base = gl_Color;
	vec3 colour = base.rgb * (gl_LightModel.ambient.rgb + gl_LightSource[0].ambient.rgb)
	            + base.rgb * gl_LightSource[0].diffuse.rgb * nl
	            + gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb * highlight;
	gl_FragColor = vec4(clamp(colour, 0.0, 1.0), base.a);
}
