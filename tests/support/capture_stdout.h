// Captures what the code under test writes to standard output (file descriptor 1), so that tests
// can compare diagnostic lines. Not reentrant; one capture at a time.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace test {

class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        saved_ = dup(1);
        dup2(fileno(file_), 1);
    }
    ~StdoutCapture() { restore(); }

    // Everything written since construction (or the last call), as lines without line ends.
    QStringList lines() {
        std::fflush(stdout);
        std::string data;
        std::fseek(file_, offset_, SEEK_SET);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) data.append(buffer, n);
        offset_ += static_cast<long>(data.size());
        std::fseek(file_, 0, SEEK_END);
        QStringList result = QString::fromStdString(data).split(QLatin1Char('\n'));
        if (!result.isEmpty() && result.last().isEmpty()) result.removeLast();
        return result;
    }

    void restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    long offset_ = 0;
};

}  // namespace test
