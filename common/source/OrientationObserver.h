#ifndef ORIENTATIONOBSERVER_H
#define ORIENTATIONOBSERVER_H

/**
 * Told when the rendering context's orientation changes (through the global
 * gOrientationObserver of GameApp.h). Nothing in this program implements
 * or sets one.
 */
class OrientationObserver
{
public:
	virtual ~OrientationObserver() {}

	/** The new orientation, a gr::Context::OrientationType. */
	virtual void	orientationChanged( int orientation ) = 0;
};

#endif
