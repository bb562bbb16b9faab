#version 120

technique Default
{
	pass P0
	{
		VertexShader = 2d-sprite.vert;
		PixelShader = 2d-sprite.frag;
		EnableCulling = FALSE;
		EnableDepthTest = FALSE;
		EnableDepthMask = FALSE;
		EnableBlending = FALSE;
	}
}
