// The one way the program's diagnostic lines leave it. Every writer of a line (the store, the
// scheduler, the editor, the preferences store, the app entry, the host's placement rules) calls
// writeLine or writeLines; the installed sink receives the text. Without one installed, the text
// goes to standard output in one write and is flushed at once, so a reader of a pipe sees each
// line as soon as it is written. Tests install a sink that keeps the lines in memory, benchmarks
// one that drops them.
//
// Standard C++ only: the host (host/common, also built for Windows without Qt) links the same
// code. The app library and the host program each carry their own copy, with its own installed
// sink; both write to the same standard output.
//
// Thread: any. Writing and installing are serialised by one lock: lines from concurrent writers
// arrive whole, each writer's in its order, and a sink's write() never runs twice at once.
#pragma once

#include "scoped_slot.h"

#include <string_view>

namespace dayvane {

class LogSink {
public:
    virtual ~LogSink() = default;

    // Receives one or more whole lines, each ending in '\n', exactly as they would appear on
    // standard output. Runs under the lock: it must not write lines or install a sink itself.
    virtual void write(std::string_view lines) = 0;

    // Installs `sink`; nullptr restores standard output. Returns the previous sink (nullptr for
    // standard output). The sink is not owned: whoever installs one keeps it alive until it is
    // replaced (ScopedLogSink does both).
    static LogSink* install(LogSink* sink);
};

// Writes `line` and a line end. `line` holds no line end of its own.
void writeLine(std::string_view line);
// Writes `lines`, whole lines each ending in '\n', as one piece (on standard output: one write,
// one flush). Writes nothing when `lines` is empty.
void writeLines(std::string_view lines);

// Installs a sink for the lifetime of the guard and restores the previous one afterwards, also
// when the scope is left by an exception (scoped_slot.h). Guards nest; they end (or restore) in
// the reverse order of their making.
using ScopedLogSink = ScopedSlot<LogSink*, &LogSink::install>;

// Drops every line: for measurements in which the lines would only get in the way.
class DiscardingLogSink final : public LogSink {
public:
    void write(std::string_view) override {}
};

}  // namespace dayvane
