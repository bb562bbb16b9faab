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
		EnableBlending = TRUE;
		BlendEquation = FUNC_ADD;
		BlendFuncSrc = ONE;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA;
	}
}
