#include "log_sink.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace dayvane {

namespace {

// Both constant-initialised: a line written from a static initialiser or destructor still finds
// them, and standard output needs no object of its own.
std::mutex sinkLock;
LogSink* installedSink = nullptr;

}  // namespace

LogSink* LogSink::install(LogSink* sink) {
    std::lock_guard<std::mutex> lock(sinkLock);
    LogSink* previous = installedSink;
    installedSink = sink;
    return previous;
}

void writeLines(std::string_view lines) {
    if (lines.empty()) return;
    std::lock_guard<std::mutex> lock(sinkLock);
    if (installedSink) {
        installedSink->write(lines);
        return;
    }
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    std::fflush(stdout);
}

void writeLine(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    writeLines(text);
}

}  // namespace dayvane
