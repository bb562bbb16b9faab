// 2D items with one colour per vertex: lines and fills.
uniform mat4 PROJTM;
attribute vec4 DT_POSITION;
attribute vec4 DT_DIFFUSE;
varying vec4 v_color;

void main()
{
	gl_Position = PROJTM * vec4(DT_POSITION.xyz, 1.0);
	v_color = DT_DIFFUSE;
}
