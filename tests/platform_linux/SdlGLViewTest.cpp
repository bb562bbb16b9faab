/*
 * Drives GL views inside a running platform loop and checks their context, lock, sharing and
 * redisplay. A test body runs in the function given to runWith, stores its results in locals
 * outside it, and calls terminate, after which the expectations read those locals. GL calls are
 * made only while the view's context lock is held, as that lock is what makes the context current.
 * The last test is instead a chain of callbacks, each step starting the next.
 */
#include "platform_linux/SdlTestUtil.h"
#include "platform_linux/SdlTestWindowManager.h"

#include <platform/GLContextLock.h>
#include <platform/GLView.h>
#include <platform/ViewListener.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using sdltest::Delegate;

namespace
{

// Its content is 320 by 240, the size the tests expect back from drawableSize.
std::unique_ptr<platform::Window> window(platform::Platform& p, const platform::PixelFormat& format = platform::PixelFormat())
{
	return p.createWindow(platform::Rect(0, 0, 320, 240), platform::Window::TITLED, "gl", format);
}

} // namespace

TEST(SdlGLView, RefusedPixelFormatLogsAndStillGivesAWindow)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	testing::internal::CaptureStderr();
	// Each starts as the opposite of what is expected, so a body that never ran fails the test.
	bool context = true, current = true, swap = true;
	platform::Size size;
	const int status = sdltest::runWith(p, d, [&]
	{
		platform::PixelFormat deep;
		deep.redBits = deep.greenBits = deep.blueBits = 16;
		std::unique_ptr<platform::Window> w = window(p, deep);
		std::unique_ptr<platform::GLView> v = w->createGLView(nullptr);
		context = v->hasContext();
		{
			// The lock can be taken on a view without a context; the calls under it then answer
			// false or do nothing the caller must handle.
			platform::GLContextLock lock(*v);
			current = v->makeCurrent();
			swap = v->setSwapInterval(1);
			v->flush();
		}
		size = v->drawableSize();
		v.reset();
		p.terminate(0);
	});
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(0, status);
	EXPECT_NE(std::string::npos, err.find("No OpenGL pixel format\n")) << err;
	EXPECT_FALSE(context);
	EXPECT_FALSE(current);
	EXPECT_FALSE(swap);
	// Without a context the view still reports its window's content size.
	EXPECT_EQ(platform::Size(320, 240), size);
}

TEST(SdlGLView, TheLockMakesTheContextCurrentOnOneThreadAtATime)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::mutex seenMutex;
	std::vector<std::string> seen;
	// Called from both threads, hence the mutex around the shared list.
	auto note = [&](const std::string& what)
	{
		std::lock_guard<std::mutex> lock(seenMutex);
		seen.push_back(what);
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		std::unique_ptr<platform::Window> w = window(p);
		std::unique_ptr<platform::GLView> v = w->createGLView(nullptr);
		ASSERT_TRUE(v->hasContext());
		EXPECT_EQ(nullptr, SDL_GL_GetCurrentContext()) << "a new view leaves no context current";
		// Filled in before the frame thread starts, which compares its own current context with
		// it.
		SDL_GLContext mainContext = nullptr;
		{
			platform::GLContextLock outer(*v);
			mainContext = SDL_GL_GetCurrentContext();
			EXPECT_NE(nullptr, mainContext);
			{
				// The lock is recursive on one thread: releasing this inner one must leave the
				// context current for the outer one.
				platform::GLContextLock inner(*v);
				EXPECT_TRUE(v->makeCurrent());
			}
			EXPECT_EQ(mainContext, SDL_GL_GetCurrentContext()) << "still held";
			glClearColor(1, 0, 0, 1);
			glClear(GL_COLOR_BUFFER_BIT);
			v->flush();
		}
		EXPECT_EQ(nullptr, SDL_GL_GetCurrentContext());
		EXPECT_FALSE(v->makeCurrent()) << "not without the lock";

		// The frame thread takes the lock while main waits for it, and back.
		std::mutex m;
		std::condition_variable cv;
		bool threadHolds = false;
		std::atomic<bool> threadReleased(false);
		std::thread frame([&]
		{
			v->lockContext();
			note(SDL_GL_GetCurrentContext() == mainContext ? "frame current" : "frame other");
			{
				std::lock_guard<std::mutex> lock(m);
				// Raised only after lockContext returned, so main starts to compete for the lock
				// when the frame thread surely has it.
				threadHolds = true;
			}
			cv.notify_all();
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			glClear(GL_COLOR_BUFFER_BIT);
			v->flush();
			note("frame releases");
			// Set before the unlock: set after it, main could take the lock first and still read
			// false.
			threadReleased = true;
			v->unlockContext();
			note(SDL_GL_GetCurrentContext() == nullptr ? "frame none" : "frame still current");
		});
		{
			std::unique_lock<std::mutex> lock(m);
			// The predicate covers a notification that came before main began to wait.
			cv.wait(lock, [&] {return threadHolds;});
		}
		// Blocks for what is left of the frame thread's 100 ms.
		v->lockContext();
		note(threadReleased.load() ? "main after release" : "main while the frame holds it");
		note(SDL_GL_GetCurrentContext() == mainContext ? "main current" : "main other");
		v->unlockContext();
		// The thread uses v, so it has to end before the view is destroyed.
		frame.join();
		v.reset();
		p.terminate(0);
	});
	EXPECT_EQ(0, status);
	const std::vector<std::string> want = {"frame current", "frame releases", "main after release", "main current",
		"frame none"};
	// The frame thread's last line may come before or after main's two.
	ASSERT_EQ(want.size(), seen.size());
	EXPECT_EQ("frame current", seen[0]);
	EXPECT_EQ("frame releases", seen[1]);
	// The first two notes are made under the frame thread's lock and so have a fixed order; the
	// other three are compared sorted.
	std::vector<std::string> rest(seen.begin() + 2, seen.end());
	std::sort(rest.begin(), rest.end());
	const std::vector<std::string> wantRest = {"frame none", "main after release", "main current"};
	EXPECT_EQ(wantRest, rest);
}

TEST(SdlGLView, ASharedContextSeesTheFirstOnesTexture)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	bool sharedSees = false, separateSees = true, firstIsCurrentAfter = false;
	const int status = sdltest::runWith(p, d, [&]
	{
		std::unique_ptr<platform::Window> w1 = window(p);
		std::unique_ptr<platform::Window> w2 = window(p);
		std::unique_ptr<platform::Window> w3 = window(p);
		std::unique_ptr<platform::GLView> v1 = w1->createGLView(nullptr);
		GLuint texture = 0;
		{
			platform::GLContextLock lock(*v1);
			glGenTextures(1, &texture);
			// A generated name becomes a texture only when it is first bound; without this
			// glIsTexture would answer false in the shared context too.
			glBindTexture(GL_TEXTURE_2D, texture);
			const unsigned char pixel[4] = {1, 2, 3, 4};
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
			// Completes the upload before another context looks at the texture.
			glFinish();
		}
		// The argument is the view to share objects with; nullptr, as for v3, gives a context with
		// objects of its own.
		std::unique_ptr<platform::GLView> v2 = w2->createGLView(v1.get());
		EXPECT_EQ(nullptr, SDL_GL_GetCurrentContext()) << "neither context is left current";
		std::unique_ptr<platform::GLView> v3 = w3->createGLView(nullptr);
		{
			platform::GLContextLock lock(*v2);
			sharedSees = glIsTexture(texture) == GL_TRUE;
		}
		{
			platform::GLContextLock lock(*v3);
			// The same number names nothing in this context, which generated no texture.
			separateSees = glIsTexture(texture) == GL_TRUE;
		}
		{
			// Made while the caller holds the first view's lock: it stays current.
			platform::GLContextLock lock(*v1);
			SDL_GLContext first = SDL_GL_GetCurrentContext();
			std::unique_ptr<platform::Window> w4 = window(p);
			std::unique_ptr<platform::GLView> v4 = w4->createGLView(v1.get());
			firstIsCurrentAfter = SDL_GL_GetCurrentContext() == first && v4->hasContext();
		}
		// The sharing views go before the one they share with.
		v3.reset();
		v2.reset();
		v1.reset();
		p.terminate(0);
	});
	EXPECT_EQ(0, status);
	EXPECT_TRUE(sharedSees);
	EXPECT_FALSE(separateSees);
	EXPECT_TRUE(firstIsCurrentAfter);
}

TEST(SdlGLView, SwapIntervalRefusalUnderXvfbIsReportedAndHarmless)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	platform::Size size;
	const int status = sdltest::runWith(p, d, [&]
	{
		std::unique_ptr<platform::Window> w = window(p);
		std::unique_ptr<platform::GLView> v = w->createGLView(nullptr);
		{
			platform::GLContextLock lock(*v);
			// Xvfb refuses 1 (measured); the call must answer, not fail the caller.
			v->setSwapInterval(1);
			v->update();
			v->attachFullScreen();
			v->flush();
		}
		// The size may be asked from a thread that holds no lock; the join makes the result
		// visible here.
		std::thread([&] {size = v->drawableSize();}).join();
		v.reset();
		p.terminate(0);
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ(platform::Size(320, 240), size);
}

TEST(SdlGLView, AfterAnExposeTheViewShowsTheFrameItFlushedOnceTheFocusWent)
{
	// The X server keeps nothing of a window that another one covered (no
	// compositing manager), and the back buffer's content is undefined after
	// a swap: what shows again is the frame the view kept. It keeps the
	// frames flushed once the focus went, as the application's frames stop
	// a little later, and no frame of normal play. On a display of the
	// test's own, where no other test's window covers the view or takes the
	// focus.
	sdltest::ManagedDisplay display(sdltest::ManagedDisplay::NONE);
	// Declared before the platform, window and view, the display outlives them all.
	ASSERT_TRUE(display.ready());
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	struct Exposes : platform::ViewListener
	{
		std::function<void()> then;
		// Exposes that come before the test has set its hook, such as those of the first showing,
		// are ignored.
		void exposed() override {if (then) then();}
	} listener;
	std::unique_ptr<platform::Window> w;
	std::unique_ptr<platform::GLView> v;
	const platform::Rect content(40, 30, 320, 240);
	// On the screen this is x 140 to 260 and y 110 to 190, well inside the content; the pixel read
	// later is its centre, 200,150.
	const platform::Rect part(content.x + 100, content.y + 80, 120, 80);
	bool beforeAFlush = true, whileFocused = true, focusWent = false, covered = false, again = false;
	long shown = -1;
	const auto clear = [](float red, float green, float blue)
	{
		glClearColor(red, green, blue, 1.f);
		glClear(GL_COLOR_BUFFER_BIT);
	};
	d.onActive = [&]
	{
		{
			platform::GLContextLock lock(*v);
			clear(0.f, 0.f, 1.f);
			v->flush();
			// The blue frame was flushed with the focus still here, so there should be no kept
			// frame to show.
			whileFocused = v->redisplay();
		}
		// Losing the focus is what leads on to onResign.
		focusWent = sdltest::focusGoesNowhere();
	};
	d.onResign = [&]
	{
		{
			// Red is flushed and green only drawn, so the two tell a kept frame from a mere swap
			// of the back buffer.
			platform::GLContextLock lock(*v);
			clear(1.f, 0.f, 0.f);
			v->flush();
			// What the back buffer holds now never showed.
			clear(0.f, 1.f, 0.f);
		}
		p.post([&]
		{
			// The covering window is blue, so what it leaves behind cannot pass for the red frame.
			covered = sdltest::coverAndUncover(part, 0x0000FFul);
			// Setting the hook after the cover relies on the expose being delivered by the run
			// loop, once this function has returned.
			listener.then = [&]
			{
				// One covering can give several exposes; after a successful redisplay the rest are
				// ignored.
				if (again)
					return;
				{
					platform::GLContextLock lock(*v);
					again = v->redisplay();
				}
				// Read back in a later turn of the loop, when the lock has been released.
				p.post([&]
				{
					shown = sdltest::screenColour(part.x + part.width / 2, part.y + part.height / 2);
					p.terminate(0);
				});
			};
		});
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		w = p.createWindow(content, platform::Window::TITLED, "gl", platform::PixelFormat());
		v = w->createGLView(nullptr);
		v->setListener(&listener);
		// The view has to exist by now, as onActive draws through it.
		w->showAsKey();
		platform::GLContextLock lock(*v);
		beforeAFlush = v->redisplay();
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ(1, d.active);
	EXPECT_FALSE(beforeAFlush);
	// Normal play: the frame was not copied.
	EXPECT_FALSE(whileFocused);
	EXPECT_TRUE(focusWent);
	EXPECT_TRUE(covered);
	EXPECT_TRUE(again);
	// Blue would be the frame of normal play or the cover, green the back buffer that was never
	// flushed.
	EXPECT_EQ(0xFF0000l, shown);
	v.reset();
	w.reset();
}
