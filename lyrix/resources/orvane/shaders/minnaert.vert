#version 120

// Minnaert shading: eye-space vectors of light 0 for the fragment shader.
varying vec3 v_normal;
varying vec3 v_lightDir;
varying vec3 v_viewDir;

void main()
{
	vec4 eyePos = gl_ModelViewMatrix * gl_Vertex;
	v_normal = gl_NormalMatrix * gl_Normal;
	// w = 0 is a directional light.
	v_lightDir = gl_LightSource[0].position.xyz - eyePos.xyz * gl_LightSource[0].position.w;
	v_viewDir = -eyePos.xyz;
	gl_FrontColor = gl_Color;
	gl_BackColor = gl_Color;
	gl_Position = ftransform();
}
