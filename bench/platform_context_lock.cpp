// The OpenGL context lock of the Linux platform's views, per frame: taking and
// releasing it makes the context current and not current again (a GLX
// make-current pair); held by the frame thread and the main thread in turn it
// also costs the hand-over. Run under xvfb-run.
#include <benchmark/benchmark.h>
#include <platform/ApplicationDelegate.h>
#include <platform/GLContextLock.h>
#include <platform/GLView.h>
#include <platform/Window.h>
#include <platform/linux/SdlPlatform.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

/** Runs measure(view) inside the platform's run loop with a window and its view. */
void withView(benchmark::State& state, const std::function<void(platform::GLView&)>& measure)
{
	struct Delegate : platform::ApplicationDelegate
	{
		std::function<void()> launch;
		void didFinishLaunching() override {launch();}
	} delegate;
	platform::SdlPlatform::Options options;
	platform::SdlPlatform p(options);
	bool launched = false;
	delegate.launch = [&]
	{
		launched = true;
		std::unique_ptr<platform::Window> window =
			p.createWindow(platform::Rect(0, 0, 256, 256), platform::Window::TITLED, "bench", platform::PixelFormat());
		std::unique_ptr<platform::GLView> view = window->createGLView(nullptr);
		if (view->hasContext())
			measure(*view);
		else
			state.SkipWithError("no OpenGL context");
		view.reset();
		window.reset();
		p.terminate(0);
	};
	p.run(delegate);
	if (!launched)
		state.SkipWithError("no X display (run under xvfb-run)");
}

/** A frame on one thread: the first lock makes the context current, the last release undoes it. */
void BM_LockUnlock(benchmark::State& state)
{
	withView(state, [&](platform::GLView& view)
	{
		for (auto _ : state)
		{
			view.lockContext();
			view.unlockContext();
		}
	});
}

/** Nested locking while held: no make-current at all. */
void BM_LockUnlockNested(benchmark::State& state)
{
	withView(state, [&](platform::GLView& view)
	{
		platform::GLContextLock outer(view);
		for (auto _ : state)
		{
			view.lockContext();
			view.unlockContext();
		}
	});
}

/** Main and a frame thread take the lock in turn: a lock, an unlock and a hand-over each. */
void BM_LockUnlockHandOver(benchmark::State& state)
{
	withView(state, [&](platform::GLView& view)
	{
		std::mutex m;
		std::condition_variable cv;
		int turn = 0; // 0: main, 1: frame thread, 2: stop
		std::thread frame([&]
		{
			std::unique_lock<std::mutex> lock(m);
			for (;;)
			{
				cv.wait(lock, [&] {return turn != 0;});
				if (turn == 2)
					return;
				lock.unlock();
				view.lockContext();
				view.unlockContext();
				lock.lock();
				turn = 0;
				cv.notify_all();
			}
		});
		for (auto _ : state)
		{
			view.lockContext();
			view.unlockContext();
			std::unique_lock<std::mutex> lock(m);
			turn = 1;
			cv.notify_all();
			cv.wait(lock, [&] {return turn == 0;});
		}
		{
			std::lock_guard<std::mutex> lock(m);
			turn = 2;
		}
		cv.notify_all();
		frame.join();
	});
	state.SetLabel("two frames (main, then the frame thread) per iteration");
}

} // namespace

BENCHMARK(BM_LockUnlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LockUnlockNested)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LockUnlockHandOver)->Unit(benchmark::kMicrosecond);
