// Masked 2D images: layer 0 addresses the image, layer 1 the mask.
uniform mat4 PROJTM;
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec2 DT_TEX1;
varying vec2 v_uv;
varying vec2 v_maskUv;

void main()
{
	gl_Position = PROJTM * vec4(DT_POSITION.xyz, 1.0);
	v_uv = DT_TEX0;
	v_maskUv = DT_TEX1;
}
