// Sprite texel scaled by the 2D state's alpha factor. Sprite images carry
// premultiplied alpha, so colour and alpha scale together.
uniform sampler2D BASEMAP;
uniform float ALPHA_FACTOR;
varying vec2 v_uv;

void main()
{
	gl_FragColor = texture2D(BASEMAP, v_uv) * ALPHA_FACTOR;
}
