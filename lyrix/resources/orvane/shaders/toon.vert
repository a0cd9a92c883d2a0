#version 120

// Toon shading: eye-space normal and light direction for banded lighting.
varying vec3 v_normal;
varying vec3 v_lightDir;
varying vec3 v_viewDir;

void main()
{
	vec4 eyePos = gl_ModelViewMatrix * gl_Vertex;
	v_normal = gl_NormalMatrix * gl_Normal;
	v_lightDir = gl_LightSource[0].position.xyz - eyePos.xyz * gl_LightSource[0].position.w;
	v_viewDir = -eyePos.xyz;
	gl_FrontColor = gl_Color;
	gl_BackColor = gl_Color;
	gl_Position = ftransform();
}
