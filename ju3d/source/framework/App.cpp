/*
 * Holds the state a game shares with the shell that runs it: pressed keys, live touches, the quit
 * request and the data folder. The constructor registers the one current instance in global
 * storage, where get() finds it and the destructor clears it. Input reaches that state through
 * setKeyDown() and the touch methods, and activate() wipes both. Most event hooks do nothing here,
 * so a game overrides just those it needs.
 */
#include <framework/App.h>

#include <framework/OSInterface.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/GlobalStorage.h>

namespace framework
{

namespace
{

// Names of the key codes, in code order.
const char* const KEY_NAMES[App::KEY_COUNT] =
{
	"NONE",
	"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
	"N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
	"PAGEDOWN", "PAGEUP", "HOME", "END", "INSERT", "DELETE", "RETURN", "SHIFT", "CONTROL", "TAB",
	"SPACE", "BACKSPACE", "PAUSE", "ESCAPE",
	"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
	"LEFT", "RIGHT", "UP", "DOWN",
	"LBUTTON", "MBUTTON", "RBUTTON",
	"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
	"MULTIPLY", "ADD", "SUBTRACT", "DIVIDE",
	"LEFTSOFT", "RIGHTSOFT", "MIDDLE", "ASTERISK", "HASH", "CLEAR", "EDIT", "SEND",
	"VOLUME_UP", "VOLUME_DOWN", "KEY_GAMING_A", "KEY_GAMING_B", "KEY_BACK", "KEY_MENU", "KEY_ALT", "DASH", "KEY_ZOOM",
};

bool validKey( int key )
{
	return key >= 0 && key < App::KEY_COUNT;
}

} // namespace

// The shell's launch overwrites width, height, fullscreen and orientation before it calls
// framework::configure(), so these values hold only for the other fields there.
App::Configuration::Configuration() :
	width(0),
	height(0),
	bits(16),
	fullscreen(true),
	showCursor(true),
	depthbuffer(false),
	stencilbuffer(false),
	captureMouse(false),
	iconResourceID(0),
	usedShaders(nullptr),
	usedParticles(nullptr),
	idleTime(1),
	debugMemoryAllocs(false),
	orientation(0),
	framerate(60),
	singleton(false)
{
}

App::App( OSInterface* os ) :
	m_os(os),
	m_quit(false),
	m_exitCode(0)
{
	for (int i = 0; i < KEY_COUNT; ++i)
		m_keys[i] = false;
	// From here get() returns this object, although a derived class's constructor has not run yet.
	lang::GlobalStorage::sm_instance.m_app = this;
}

App::~App()
{
	lang::GlobalStorage::sm_instance.m_app = nullptr;
}

void App::keyDown( KeyType )
{
}

void App::keyUp( KeyType )
{
}

void App::orientationChanged()
{
}

void App::resolutionChanged()
{
}

void App::mouseMove( int, int )
{
}

void App::motion( double, double )
{
}

bool App::setControlsPresent( bool )
{
	return true;
}

void App::mouseWheel( int )
{
}

void App::touchBegan( const TouchEvent& touch )
{
	m_touches.add(touch);
}

void App::touchMoved( const TouchEvent& touch )
{
	// A touch whose id is not in the list is ignored, not added.
	for (int i = 0; i < m_touches.size(); ++i)
	{
		if (m_touches[i].id == touch.id)
		{
			m_touches[i] = touch;
			return;
		}
	}
}

void App::touchEnded( const TouchEvent& touch )
{
	for (int i = 0; i < m_touches.size(); ++i)
	{
		if (m_touches[i].id == touch.id)
		{
			// Removal changes the list under the loop, so the search ends here.
			m_touches.remove(i);
			return;
		}
	}
}

void App::touchCancel()
{
	m_touches.clear();
}

void App::activate( bool )
{
	// Runs on gaining and on losing activation alike: a key released while another program has the
	// focus may never be reported and would stay down.
	for (int i = 0; i < KEY_COUNT; ++i)
		m_keys[i] = false;
	touchCancel();
}

void App::loadFromUrl( const lang::String& )
{
}

bool App::activateAudio( bool )
{
	return true;
}

void App::softQuit()
{
}

void App::setDataPath( const lang::String& path )
{
	m_dataPath = io::PathName(path);
}

lang::String App::path( const lang::String& name ) const
{
	// With root "/r", data path "data" and name "a.png" the result is "/r/data/a.png"; without an
	// OS interface the root is empty.
	const lang::String root = m_os ? m_os->getDefaultDataPath() : lang::String();
	const io::PathName folder(root, m_dataPath.toString());
	return io::PathName(folder.toString(), io::PathName(name).toString()).toString();
}

void App::setKeyDown( KeyType key, bool down )
{
	if (validKey(key))
		m_keys[key] = down;
}

bool App::isKeyDown( KeyType key ) const
{
	return validKey(key) && m_keys[key];
}

void App::quit( int exitCode )
{
	// Nothing stops here: the shell asks for the request after each update and then posts the
	// termination.
	m_quit = true;
	m_exitCode = exitCode;
}

App* App::get()
{
	return static_cast<App*>(lang::GlobalStorage::sm_instance.m_app);
}

bool App::initialized()
{
	return get() != nullptr;
}

void App::deleteApp()
{
	App* app = get();
	if (app)
		delete app;
	lang::GlobalStorage::sm_instance.m_app = nullptr;
	// Reset after the delete, so that the game's destructor still sees the save folder's root.
	io::AppDataInputStream::setRootPath("");
	io::AppDataOutputStream::setRootPath("");
}

const char* App::toString( KeyType key )
{
	return validKey(key) ? KEY_NAMES[key] : "";
}

} // framework
