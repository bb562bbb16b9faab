#ifndef GAME_SPRITEPROVIDER_H
#define GAME_SPRITEPROVIDER_H

#include <lang/String.h>

namespace game
{

class Sprite;

/** Finds loaded sprites by name (composite sprite sets look up their parts through it). */
class SpriteProvider
{
public:
	/** The sprite of that name, or null. */
	virtual Sprite*		getSprite( const lang::String& name ) = 0;

protected:
	/** Not deleted through this interface. */
	~SpriteProvider() {}
};

} // game

#endif
