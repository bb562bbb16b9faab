#ifndef TESTS_SUPPORT_FRAMEWORK_FAKEOSINTERFACE_H
#define TESTS_SUPPORT_FRAMEWORK_FAKEOSINTERFACE_H

#include <framework/OSInterface.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace frameworktest
{

/**
 * The one fake framework::OSInterface of the tests. It records every call,
 * in order, with its arguments as text, and answers from public settable
 * values. It changes no answer by itself (setFullscreen does not change
 * fullscreen, captureMouse does not change mouseCaptured); a test that needs
 * such behaviour sets onCall, which runs after each call is recorded.
 *
 * Thread-safe: the shell may call it from its main and frame threads.
 *
 *   FakeOSInterface os;
 *   os.setDefaultDataPath("/R");
 *   ...
 *   EXPECT_EQ(os.callTexts(), (std::vector<std::string>{"setResolution(640, 480)"}));
 */
class FakeOSInterface : public framework::OSInterface
{
public:
	/** One recorded call: the operation's name and its arguments as text. */
	struct Call
	{
		std::string					name;
		std::vector<std::string>	args;

		/** "name(arg0, arg1)". */
		std::string text() const
		{
			std::string t = name + "(";
			for (size_t i = 0; i < args.size(); ++i)
				t += (i ? ", " : "") + args[i];
			return t + ")";
		}
	};

	// Answers (may be changed while other threads call).
	/** isSilentProfile(). */
	std::atomic<bool>	silentProfile{false};
	/** isFullscreen(). */
	std::atomic<bool>	fullscreen{false};
	/** captureMouse(bool). */
	std::atomic<bool>	captureMouseAnswer{true};
	/** isMouseCaptured(). */
	std::atomic<bool>	mouseCaptured{false};
	/** setMousePosition(int, int). */
	std::atomic<bool>	setMousePositionAnswer{false};

	/** The answer of getDefaultDataPath() ("" at first). */
	void setDefaultDataPath( const std::string& path )
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_defaultDataPath = path;
	}

	/**
	 * Runs after every recorded call, outside the fake's lock, on the
	 * calling thread (set it before the calls begin).
	 */
	std::function<void(const Call&)>	onCall;

	// Recorded calls.
	std::vector<Call> calls() const
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		return m_calls;
	}

	/** The calls as "name(args)" texts, in order. */
	std::vector<std::string> callTexts() const
	{
		std::vector<std::string> texts;
		for (const Call& c : calls())
			texts.push_back(c.text());
		return texts;
	}

	/** How many calls of the named operation were made. */
	int count( const std::string& name ) const
	{
		int n = 0;
		for (const Call& c : calls())
			n += c.name == name;
		return n;
	}

	/** The last call's text, "" when there was none. */
	std::string lastCall() const
	{
		const std::vector<Call> c = calls();
		return c.empty() ? std::string() : c.back().text();
	}

	void clearCalls()
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_calls.clear();
	}

	// framework::OSInterface
	void loadShaders( const lang::String& path, bool reload ) override			{record("loadShaders", {str(path), str(reload)});}
	lang::String getDefaultDataPath() override
	{
		record("getDefaultDataPath", {});
		std::lock_guard<std::mutex> lock(m_mutex);
		return lang::String(m_defaultDataPath.c_str(), int(m_defaultDataPath.size()));
	}
	void setResolution( int width, int height ) override						{record("setResolution", {str(width), str(height)});}
	void setOrientation( gr::Context::OrientationType orientation ) override	{record("setOrientation", {str(int(orientation))});}
	void allowSleep( bool allow ) override										{record("allowSleep", {str(allow)});}
	bool isSilentProfile() override												{record("isSilentProfile", {}); return silentProfile;}
	void startUpdate() override													{record("startUpdate", {});}
	void stopUpdate() override													{record("stopUpdate", {});}
	void setFullscreen( bool on ) override										{record("setFullscreen", {str(on)});}
	bool isFullscreen() const override											{record("isFullscreen", {}); return fullscreen;}
	bool captureMouse( bool capture ) override									{record("captureMouse", {str(capture)}); return captureMouseAnswer;}
	bool isMouseCaptured() const override										{record("isMouseCaptured", {}); return mouseCaptured;}
	bool setMousePosition( int x, int y ) override								{record("setMousePosition", {str(x), str(y)}); return setMousePositionAnswer;}
	void setCursor( const lang::String& name ) override							{record("setCursor", {str(name)});}

	static std::string str( int v )					{return std::to_string(v);}
	static std::string str( bool v )				{return v ? "true" : "false";}
	static std::string str( const lang::String& v )	{return "\"" + std::string(v.c_str(), size_t(v.length())) + "\"";}

private:
	mutable std::mutex			m_mutex;
	mutable std::vector<Call>	m_calls;
	std::string					m_defaultDataPath;

	void record( const char* name, std::vector<std::string> args ) const
	{
		Call call{name, std::move(args)};
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			m_calls.push_back(call);
		}
		if (onCall)
			onCall(call);
	}
};

} // frameworktest

#endif
