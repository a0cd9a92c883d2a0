#version 120

// Per-pixel lighting: the eye-space position and normal are interpolated, not the colour.
varying vec3 v_normal;
varying vec3 v_eyePos;

void main()
{
	vec4 eyePos = gl_ModelViewMatrix * gl_Vertex;
	v_eyePos = eyePos.xyz;
	v_normal = gl_NormalMatrix * gl_Normal;
	gl_FrontColor = gl_Color;
	gl_BackColor = gl_Color;
	gl_Position = ftransform();
}
