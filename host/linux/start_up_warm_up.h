// Work the program will need soon, done ahead on a thread of its own while the main thread
// connects to the display and opens the window:
//   - the system's font configuration (fontconfig: its XML files and font caches), which Qt's
//     font database takes as it finds it, so the first text the UI measures does not parse it;
//   - the app library (`appLibrary`, an absolute path), mapped and relocated, so the engine's
//     load of the same file only finds it loaded.
// Both steps publish their result atomically: a main thread that gets there first does the work
// itself and the other result is dropped (fontconfig) or shared (the loader's reference count).
//
// Owner: the entry point; one object per process, made before anything else. Thread: made and
// destroyed on the main thread; the steps run in order on the object's thread, which the
// destructor joins. Failure: none to report; a step that fails (no thread, no library) leaves the
// work to whoever needs it later, which reports its own errors.
#pragma once

#include <string>
#include <thread>

namespace dayvane {

class StartUpWarmUp {
public:
    explicit StartUpWarmUp(std::string appLibrary);
    ~StartUpWarmUp();
    StartUpWarmUp(const StartUpWarmUp&) = delete;
    StartUpWarmUp& operator=(const StartUpWarmUp&) = delete;

    // The absolute path of the project's app library, resolved against the running executable's
    // directory as the engine resolves it; empty when that directory is unknown.
    static std::string AppLibraryPath(const std::u16string& relative);

private:
    std::thread _thread;
};

}  // namespace dayvane
