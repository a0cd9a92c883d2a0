#version 120

// Screen-space ambient occlusion runs over a full-screen quad: pass its texture coordinates.
varying vec2 v_texCoord2D;

void main()
{
	v_texCoord2D = gl_MultiTexCoord0.xy;
	gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
