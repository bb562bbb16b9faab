#ifndef MASKEDIMAGE_H
#define MASKEDIMAGE_H

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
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
 * Both shaders show the image's own colour with the product of the image's
 * alpha, the mask's alpha and the 2D alpha, blended as straight alpha.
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
	gr::Image*					m_image;
	gr::Image*					m_maskImage;
	lang::Array<math::float4>	m_positions;
	lang::Array<math::float4>	m_imageCoords;
	lang::Array<math::float4>	m_maskCoords;

	MaskedImage( const MaskedImage& );
	MaskedImage& operator=( const MaskedImage& );
};

#endif
