#ifndef GR_GRAPHICSEXCEPTION_H
#define GR_GRAPHICSEXCEPTION_H

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace gr
{

/** Exception of the whole graphics layer. */
class GraphicsException : public lang::Exception
{
public:
	GraphicsException( const lang::Format& msg ) : lang::Exception(msg) {}
};

} // gr

#endif
