technique T {
  pass P {
    VertexShader = a.vert;
