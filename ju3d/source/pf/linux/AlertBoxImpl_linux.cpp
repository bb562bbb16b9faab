#include <pf/common/AlertBoxImpl.h>

#include <SDL.h>

#include <cstdio>
#include <vector>

namespace pf
{

namespace
{

struct ButtonInfo
{
	const char*	name;
	int			result;
};

// Buttons of each type, the first is the default.
const ButtonInfo TYPE0[] = {{"Ok", 1}};
const ButtonInfo TYPE1[] = {{"Ok", 1}, {"Cancel", 2}};
const ButtonInfo TYPE2[] = {{"Abort", 3}, {"Retry", 4}, {"Ignore", 5}};
const ButtonInfo TYPE3[] = {{"Yes", 6}, {"No", 7}};
const ButtonInfo TYPE4[] = {{"Retry", 4}, {"Cancel", 2}};

struct TypeInfo
{
	const ButtonInfo*	buttons;
	int					count;
};

const TypeInfo TYPES[] =
{
	{TYPE0, 1},
	{TYPE1, 2},
	{TYPE2, 3},
	{TYPE3, 2},
	{TYPE4, 2},
};

// What the system shows when a type adds no button of its own.
const char* const SYSTEM_DEFAULT_BUTTON = "OK";

} // namespace

AlertBoxImpl::AlertBoxImpl() :
	m_loggedByCaller(false)
{
}

AlertBoxImpl::~AlertBoxImpl()
{
}

void AlertBoxImpl::getButtons( int type, lang::Array<lang::String>* names, lang::Array<int>* results )
{
	names->clear();
	results->clear();
	if (type < 0 || type >= int(sizeof(TYPES) / sizeof(TYPES[0])))
		return;
	for (int i = 0; i < TYPES[type].count; ++i)
	{
		names->add(TYPES[type].buttons[i].name);
		results->add(TYPES[type].buttons[i].result);
	}
}

int AlertBoxImpl::show( const lang::String& title, const lang::String& text, int type )
{
	Request request;
	request.title = title;
	request.text = text;
	request.defaultButton = 0;
	request.loggedByCaller = m_loggedByCaller;
	lang::Array<int> results;
	getButtons(type, &request.buttons, &results);

	const Presenter& presenter = replacement();
	const int index = presenter ? presenter(request) : presentWithSystem(request);

	if (results.size() == 0)
		return 1;
	if (index < 0 || index >= results.size())
		return results[0];
	return results[index];
}

void AlertBoxImpl::setLoggedByCaller( bool logged )
{
	m_loggedByCaller = logged;
}

void AlertBoxImpl::setPresenter( const Presenter& presenter )
{
	replacement() = presenter;
}

AlertBoxImpl::Presenter& AlertBoxImpl::replacement()
{
	static Presenter presenter;
	return presenter;
}

int AlertBoxImpl::presentWithSystem( const Request& request )
{
	std::vector<SDL_MessageBoxButtonData> buttons;
	for (int i = 0; i < request.buttons.size(); ++i)
	{
		SDL_MessageBoxButtonData button = {};
		button.flags = i == request.defaultButton ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
		button.buttonid = i;
		button.text = request.buttons[i].c_str();
		buttons.push_back(button);
	}
	if (buttons.empty())
	{
		// The system's default button; any answer is the first result.
		SDL_MessageBoxButtonData button = {};
		button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
		button.buttonid = 0;
		button.text = SYSTEM_DEFAULT_BUTTON;
		buttons.push_back(button);
	}

	// Title and message: the box's caption and its text.
	SDL_MessageBoxData data = {};
	data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
	data.window = nullptr;
	data.title = request.title.c_str();
	data.message = request.text.c_str();
	data.numbuttons = int(buttons.size());
	data.buttons = buttons.data();
	data.colorScheme = nullptr;

	int pressed = -1;
	if (SDL_ShowMessageBox(&data, &pressed) < 0)
	{
		// No display to show it on: the message must not be lost, and the
		// caller's log has it when the caller says so.
		if (!request.loggedByCaller)
		{
			std::fprintf(stderr, "%s\n%s\n", request.title.c_str(), request.text.c_str());
			std::fflush(stderr);
		}
		return -1;
	}
	return pressed;
}

} // pf
