// Captures the diagnostic lines that the code under test writes to standard output, so that tests
// can compare them. It installs itself as the line sink (log_sink.h) while it lives, or until
// restore(): the lines are kept in memory and never reach the real standard output. Captures
// nest; each gets what is written while it is the innermost one.
//
// Thread: made, read and ended on the test's thread; lines may come from any thread.
#pragma once

#include "log_sink.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <string>
#include <string_view>

namespace dayvane {

namespace test {

class StdoutCapture final : public LogSink {
public:
    StdoutCapture() = default;
    ~StdoutCapture() override { restore(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written since construction (or the last call), as lines without line ends.
    QStringList lines() {
        std::string data;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            data.swap(text_);
        }
        QStringList result = QString::fromStdString(data).split(QLatin1Char('\n'));
        if (!result.isEmpty() && result.last().isEmpty()) result.removeLast();
        return result;
    }

    // Puts the previous sink back; later lines go there. What was captured can still be read.
    void restore() { installed_.restore(); }

    void write(std::string_view lines) override {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.append(lines);
    }

private:
    std::mutex mutex_;
    std::string text_;
    ScopedLogSink installed_{this};  // last: the sink is whole before it can receive a line
};

}  // namespace test

}  // namespace dayvane
