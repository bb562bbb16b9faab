-- Present only in the autoplay bundle: the game plays level 1 by itself
-- and quits after the result (read into the table autoplay).
-- Seconds the title waits before level 1 starts.
startAfter = 1.0
-- Seconds a bird waits in the sling before it is launched.
launchAfter = 1.5
-- Launch velocity in physics units per second (x to the right, y downward):
-- from the sling into the upper floor of level 1's tower.
launchVelocity = {x = 18.0, y = -13.6}
-- Seconds the result stays on screen before the game asks to quit.
exitAfterResult = 4.0
-- Where the installed-games list is fetched from.
installedGamesURL = "http://127.0.0.42/games.json"
