// 2D sprites: one texture coordinate per vertex.
uniform mat4 PROJTM;
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
varying vec2 v_uv;

void main()
{
	gl_Position = PROJTM * vec4(DT_POSITION.xyz, 1.0);
	v_uv = DT_TEX0;
}
