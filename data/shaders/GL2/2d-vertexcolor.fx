#version 120

technique Default
{
	pass P0
	{
		VertexShader = 2d-vertexcolor.vert;
		PixelShader = 2d-vertexcolor.frag;
		EnableCulling = FALSE;
		EnableDepthTest = FALSE;
		EnableDepthMask = FALSE;
		EnableBlending = FALSE;
	}
}
