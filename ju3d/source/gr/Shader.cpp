/*
 * Maps shader parameter types to their names and back through one table, whose row order must
 * therefore match the enum values.
 */
#include <gr/Shader.h>
#include <string.h>

namespace gr
{

static const char* const PARAM_NAMES[Shader::PARAM_COUNT] =
{
	"NONE",
	"CAMERAP",
	"WORLDTM",
	"VIEWTM",
	"VIEWTMINV",
	"VIEWPROJTM",
	"PROJTM",
	"TOTALTM",
	"BONEWORLDTM",
	"TIME",
	"LIGHTP0", "LIGHTP1", "LIGHTP2", "LIGHTP3", "LIGHTP4", "LIGHTP5", "LIGHTP6", "LIGHTP7",
	"LIGHTC0", "LIGHTC1", "LIGHTC2", "LIGHTC3", "LIGHTC4", "LIGHTC5", "LIGHTC6", "LIGHTC7",
};

const char* Shader::toString( ParamType param )
{
	// The unsigned casts make a negative value fail this test too, so it cannot index the table.
	if (unsigned(param) >= unsigned(PARAM_COUNT))
		return "";
	return PARAM_NAMES[param];
}

Shader::ParamType Shader::toParamType( const char* name )
{
	if (name == 0)
		return PARAM_NONE;
	for (int i = 0; i < PARAM_COUNT; ++i)
		if (!strcmp(PARAM_NAMES[i], name))
			return ParamType(i);
	return PARAM_NONE;
}

} // gr
