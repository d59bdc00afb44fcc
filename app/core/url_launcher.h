// Opening web addresses in the user's browser, as the app sees it.
//
// The implementation is the URL launcher plugin, reached through the engine's message channel
// "dayvane/url_launcher" (methods "canLaunch" and "launch", argument {"url": text}, result bool);
// tests install fakes.
//
// Thread: the UI thread. Failure: both operations raise an error when the plugin does not answer.
#pragma once

#include "scoped_slot.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace dayvane {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether `url` is a well-formed http(s) address and something can open it.
    virtual QCoro::Task<bool> canLaunch(QString url) = 0;
    // Opens `url` in an external application (the default browser); true when handed over.
    virtual QCoro::Task<bool> launch(QString url) = 0;

    // The installed launcher; nullptr until one is installed. Not owned.
    static UrlLauncher* instance();
    // Installs `launcher` (nullptr uninstalls). Returns the previous one.
    static UrlLauncher* install(UrlLauncher* launcher);
};

// Installs a launcher for the lifetime of the guard and restores the previous one afterwards.
using ScopedUrlLauncher = ScopedSlot<UrlLauncher*, &UrlLauncher::install>;

}  // namespace dayvane
