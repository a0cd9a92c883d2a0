// Outline of an id image: a pixel is on the outline when the ids of its left and right
// neighbours, or of the ones below and above it, differ.
uniform sampler2D s_Data;
uniform vec2 v_invScreenSize;
uniform float f_outlineThickness;

varying vec2 v_texCoord2D;

// Colour to id is r + 256 g + 256^2 b + 256^3 a, each channel scaled to 0..255. The id itself
// does not fit a float's mantissa, so the difference is taken per channel and weighted after.
const vec4 kIdWeights = vec4(255.0, 65280.0, 16711680.0, 4278190080.0);

float IdDifference(vec4 a, vec4 b)
{
	return abs(dot(a - b, kIdWeights));
}

void main()
{
	vec2 dx = vec2(v_invScreenSize.x * f_outlineThickness, 0.0);
	vec2 dy = vec2(0.0, v_invScreenSize.y * f_outlineThickness);

	vec4 left = texture2D(s_Data, v_texCoord2D - dx);
	vec4 right = texture2D(s_Data, v_texCoord2D + dx);
	vec4 below = texture2D(s_Data, v_texCoord2D - dy);
	vec4 above = texture2D(s_Data, v_texCoord2D + dy);

	// Ids are whole numbers: "more than 1" is "at least 2"; 1.5 keeps filtering noise out.
	if (IdDifference(left, right) > 1.5 || IdDifference(below, above) > 1.5)
		gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
	else
		gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
}
