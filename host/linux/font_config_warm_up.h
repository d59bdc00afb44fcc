// Loads the system's font configuration (fontconfig: its XML files and font caches) on a thread of
// its own while the program starts, so that the first text the UI measures finds it ready instead
// of parsing it on the UI thread. Qt's font database takes fontconfig's process-wide configuration
// as it finds it; the first font lookup then only lists the fonts.
//
// Owner: the entry point; one object per process, made before anything else. Thread: made and
// destroyed on the main thread; the load runs on the object's own thread, which the destructor
// joins. Failure: none to report; if the load has not finished when the UI needs fonts, fontconfig
// loads a configuration on the UI thread as it would without this object.
#pragma once

#include <thread>

class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread thread_;
};
