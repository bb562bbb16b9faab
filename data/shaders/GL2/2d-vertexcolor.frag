// Vertex colour with the 2D state's alpha factor (straight alpha).
uniform float ALPHA_FACTOR;
varying vec4 v_color;

void main()
{
	gl_FragColor = vec4(v_color.rgb, v_color.a * ALPHA_FACTOR);
}
