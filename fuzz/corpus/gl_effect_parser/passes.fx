#version 120
priority = 3;
sort = BackToFront;
technique Default
{
	pass P0
	{
		EnableBlending = TRUE;
	}
}
