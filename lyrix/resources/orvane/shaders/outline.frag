// Outline of an id image: a pixel is on the outline when its left and right neighbours, or the
// ones below and above it, carry different ids.
uniform sampler2D s_Data;
uniform vec2 v_invScreenSize;
uniform float f_outlineThickness;

varying vec2 v_texCoord2D;

// Ids are compared channel by channel: as one number (r + 256 g + 256^2 b + 256^3 a) they do
// not fit a float, and ids one apart would compare equal. Channels hold whole multiples of
// 1/255, so any difference above half a step is a different id.
bool IdsDiffer(vec4 a, vec4 b)
{
	return any(greaterThan(abs(a - b), vec4(0.5 / 255.0)));
}

void main()
{
	vec2 dx = vec2(v_invScreenSize.x * f_outlineThickness, 0.0);
	vec2 dy = vec2(0.0, v_invScreenSize.y * f_outlineThickness);

	vec4 left = texture2D(s_Data, v_texCoord2D - dx);
	vec4 right = texture2D(s_Data, v_texCoord2D + dx);
	vec4 below = texture2D(s_Data, v_texCoord2D - dy);
	vec4 above = texture2D(s_Data, v_texCoord2D + dy);

	if (IdsDiffer(left, right) || IdsDiffer(below, above))
		gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
	else
		gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
}
