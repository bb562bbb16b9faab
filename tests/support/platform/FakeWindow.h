#ifndef PLATFORMTEST_FAKEWINDOW_H
#define PLATFORMTEST_FAKEWINDOW_H

#include <platform/PixelFormat.h>
#include <platform/Window.h>

#include <lang/String.h>

#include <string>

namespace platformtest
{

class FakeGLView;
class FakePlatform;

/**
 * A window of FakePlatform: keeps the state the calls set (sizes clamped to
 * the minimum as the real one does) and records the calls as "windowN.<call>".
 * The system full screen goes through posted steps as the real one's:
 * toggleFullScreen posts will-enter, the content becomes the screen's frame
 * (frame change), then did-enter; leaving restores the size before. A toggle
 * during a change applies after it.
 */
class FakeWindow : public platform::Window
{
public:
	FakeWindow(FakePlatform& platform, int number, const platform::Rect& content, Style style,
		const lang::String& title, bool openGL, bool systemFullScreen);
	~FakeWindow() override;

	void setListener(platform::WindowListener* listener) override;
	std::unique_ptr<platform::GLView> createGLView(platform::GLView* share) override;
	platform::Rect frame() const override;
	void setFrame(const platform::Rect& rect) override;
	platform::Size contentSize() const override;
	void setContentSize(const platform::Size& size) override;
	void setMinContentSize(const platform::Size& size) override;
	void showAsKey() override;
	void orderOut() override;
	bool isVisible() const override;
	void setAcceptsMouseMovedEvents(bool accept) override;
	void setAlwaysOnTop(bool onTop) override;
	void setHidesOnDeactivate(bool hides) override;
	bool isMiniaturized() const override;
	bool supportsSystemFullScreen() const override;
	void toggleFullScreen() override;
	bool isInFullScreen() const override;

	// The test's side.

	int number() const {return m_number;}
	std::string name() const;
	Style style() const {return m_style;}
	const lang::String& title() const {return m_title;}
	bool hasOpenGL() const {return m_openGL;}
	platform::WindowListener* listener() const {return m_listener;}
	FakeGLView* view() const {return m_view;}
	platform::Size minContentSize() const {return m_minSize;}
	bool acceptsMouseMovedEvents() const {return m_acceptsMouseMoved;}
	bool alwaysOnTop() const {return m_alwaysOnTop;}
	bool hidesOnDeactivate() const {return m_hidesOnDeactivate;}

	/** The user miniaturises the window (will-miniaturise when it was not). */
	void miniaturize();
	/** The user restores it (did-deminiaturise when it was miniaturised). */
	void deminiaturize();
	/** The user resizes the content: frame change to the window's and the view's listeners. */
	void resizeByUser(const platform::Size& size);
	/** The user moves the window (its content's origin to origin): frame change as for a resize. */
	void moveByUser(const platform::Point& origin);
	/** The user closes the window: hidden, windowClosed, then the last-window question. */
	void close();
	/** The window manager's own full-screen change: will, frame change, did, at once. */
	void fullScreenByWindowManager(bool enter);

	// For the view.
	void viewDestroyed(FakeGLView* view);
	platform::Size contentSizeUnrecorded() const {return m_content.size();}

private:
	FakePlatform& m_platform;
	int m_number;
	Style m_style;
	lang::String m_title;
	bool m_openGL;
	bool m_systemFullScreen;
	platform::WindowListener* m_listener;
	FakeGLView* m_view;
	platform::Rect m_content;
	platform::Size m_minSize;
	platform::Size m_windowedSize;
	bool m_visible;
	bool m_acceptsMouseMoved;
	bool m_alwaysOnTop;
	bool m_hidesOnDeactivate;
	bool m_miniaturized;
	bool m_fullScreen;
	bool m_changing;
	bool m_toggleQueued;
	std::shared_ptr<char> m_alive;

	void record(const std::string& what) const;
	void frameChanged();
	void setContent(const platform::Size& size);
	void beginChange(bool enter);
};

} // platformtest

#endif
