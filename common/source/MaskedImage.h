#ifndef MASKEDIMAGE_H
#define MASKEDIMAGE_H

#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float4.h>

namespace game
{
class Sprite;
}
namespace gr
{
class Context;
class Image;
class Shader;
}

/**
 * Draws images cut to the shape of sprites: a material image laid out in
 * world space, shown only where a sprite's own image is opaque. Quads are
 * collected by add() between two render() calls and drawn together as one
 * triangle list with a two-texture shader ("2d-sprite-alpha-masked" on the
 * programmable OpenGL contexts, "sprite-straightalpha" on the fixed-function
 * ones; none elsewhere).
 *
 * A batch holds one image and one mask image, those of the last quad added:
 * every quad of a batch is drawn with them, so the quads of one batch must
 * share one image and one sprite sheet.
 *
 * The image and mask are plain pointers kept from add() to render(): they
 * must stay alive until the batch is rendered (within one frame).
 *
 * The fixed-function shader's second texture unit modulates the first unit's
 * colour with itself and takes the mask's alpha, so it shows the image's
 * colour squared. There the batch is drawn with a copy of the image whose
 * colour channels are the square roots of the image's (alpha as it is), read
 * once from the file the image's texture was made from and kept for the life
 * of this object, so that both kinds of renderer show the image's own colour.
 * An image whose texture has no file name, or whose file cannot be read, is
 * drawn as it is.
 */
class MaskedImage : public lang::Object
{
public:
	/**
	 * Stores the context (not owned, must outlive this object) and creates
	 * the masking shader of its renderer from its shader folder.
	 * @exception gr::GraphicsException (or a stream error) when the shader cannot be made.
	 */
	explicit MaskedImage( gr::Context* context );
	~MaskedImage() override;

	/**
	 * Adds a quad: the sprite drawn with its pivot at (x, y) through the
	 * context's current 2D state, showing the image at world position (x, y)
	 * plus the corner's offset. A quad wholly outside the screen is dropped;
	 * so is one whose sprite has no image to mask with or whose image is null.
	 */
	void			add( float x, float y, gr::Image* image, game::Sprite* sprite );

	/**
	 * Draws the batch (when there is a shader and at least one quad) with the
	 * context's 2D alpha, then empties it. Nothing when the batch is empty.
	 */
	void			render();

	/** Vertices in the batch (six per quad). */
	int				vertices() const								{return m_positions.size();}

	/** The masking shader, null on renderers without one. */
	gr::Shader*		shader() const									{return m_shader;}

private:
	gr::Context*				m_context;
	lang::Ptr<gr::Shader>		m_shader;
	/** Whether the shader squares the image's colour (the fixed-function renderers). */
	bool						m_squaresColour;
	/** The square-root copies by file name; null for a file that could not be read. */
	lang::Hashtable<lang::String, lang::Ptr<gr::Image> >	m_rootImages;
	gr::Image*					m_image;
	gr::Image*					m_maskImage;
	lang::Array<math::float4>	m_positions;
	lang::Array<math::float4>	m_imageCoords;
	lang::Array<math::float4>	m_maskCoords;

	/** The image the shader is given for image: its square-root copy where the shader squares, else image. */
	gr::Image*		shaderImage( gr::Image* image );

	MaskedImage( const MaskedImage& );
	MaskedImage& operator=( const MaskedImage& );
};

#endif
