#version 120

technique Default
{
	pass P0
	{
		VertexShader = 2d-sprite-masked.vert;
		PixelShader = 2d-sprite-masked.frag;
		EnableCulling = FALSE;
		EnableDepthTest = FALSE;
		EnableDepthMask = FALSE;
		EnableBlending = TRUE;
		BlendEquation = FUNC_ADD;
		BlendFuncSrc = SRC_ALPHA;
		BlendFuncDst = ONE_MINUS_SRC_ALPHA;
	}
}
