#ifndef GAMEAPPSTATE_H
#define GAMEAPPSTATE_H

/**
 * The application values the script host reads and writes every frame: the
 * world zoom, the zoom before the last wheel step, and whether audio is
 * active. The game application implements it; the frame reaches the
 * application only through it, so the frame runs without one in tests.
 */
class GameAppState
{
public:
	virtual ~GameAppState() {}

	/** The current world zoom. */
	virtual float	zoom() const = 0;

	/** The zoom before the last wheel step. */
	virtual float	zoomAtWheel() const = 0;

	/** Sets the zoom and the zoom before the last wheel step both to zoom. */
	virtual void	setZoom( float zoom ) = 0;

	/** The last value given to the application's audio activation. */
	virtual bool	audioActive() const = 0;
};

#endif
