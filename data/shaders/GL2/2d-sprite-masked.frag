// The image cut to the mask's shape: the image's colour with the product of
// both alphas and the 2D state's alpha factor (straight alpha).
uniform sampler2D BASEMAP;
uniform sampler2D BASEMAP1;
uniform float ALPHA_FACTOR;
varying vec2 v_uv;
varying vec2 v_maskUv;

void main()
{
	vec4 image = texture2D(BASEMAP, v_uv);
	vec4 mask = texture2D(BASEMAP1, v_maskUv);
	gl_FragColor = vec4(image.rgb, image.a * mask.a * ALPHA_FACTOR);
}
