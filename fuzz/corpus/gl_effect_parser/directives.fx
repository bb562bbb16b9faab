#define A
#ifdef A
priority = 1;
#else
priority = 2;
#endif
#pragma ENABLE_MOVEUV
technique T { }
