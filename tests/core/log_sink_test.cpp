// The line sink: what reaches standard output and when, what an installed sink receives, how the
// scoped installer restores the sink before it, and lines from two threads at once.
#include "log_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dayvane {

namespace {

// Keeps every piece it receives. Takes no lock of its own and copies each piece byte by byte
// through one shared buffer, like a slow sink: only the sink's own serialisation keeps the
// pieces of concurrent writers apart.
class Pieces final : public LogSink {
public:
    void write(std::string_view lines) override {
        for (char c : lines) building_.push_back(c);
        pieces.push_back(building_);
        building_.clear();
    }
    std::string text() const {
        std::string all;
        for (const std::string& piece : pieces) all += piece;
        return all;
    }
    std::vector<std::string> pieces;

private:
    std::string building_;
};

// Reads from `fd` until `expected` has arrived or `timeoutMs` passed; returns what arrived.
std::string readUntil(int fd, const std::string& expected, int timeoutMs) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < expected.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    return got;
}

// Without a sink installed, the bytes reach standard output at once, although the stream is fully
// buffered: a child process writes into a pipe and then waits, so nothing but the sink's own
// flush can deliver them.
TEST(LogSink, WithoutASinkTheLinesReachStandardOutputAtOnce) {
    int output[2];
    int release[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(release), 0);
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(release[1]);
        static char buffer[1 << 16];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        writeLine("quenmoor.dayvane.alarmhelper: Found and scheduled 0 alarms for the next 2 days");
        writeLines("[DEBUG DB] first\n[DEBUG DB] second\n");
        writeLine("");
        writeLines("");
        char byte;
        (void)read(release[0], &byte, 1);  // until the parent has read (or gone)
        _exit(0);
    }
    close(output[1]);
    close(release[0]);
    const std::string expected =
        "quenmoor.dayvane.alarmhelper: Found and scheduled 0 alarms for the next 2 days\n"
        "[DEBUG DB] first\n[DEBUG DB] second\n\n";
    const std::string got = readUntil(output[0], expected, 5000);
    close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(output[0]);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(LogSink, AnInstalledSinkGetsEachWriteAsOneWholePiece) {
    struct Case {
        const char* name;
        std::function<void()> write;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"a line gets its line end", [] { writeLine("[DEBUG EditEventDialog] Saving"); },
         {"[DEBUG EditEventDialog] Saving\n"}},
        {"an empty line is a line end", [] { writeLine(""); }, {"\n"}},
        {"several lines stay one piece", [] { writeLines("[DEBUG DB] a\n[DEBUG DB] b\n"); },
         {"[DEBUG DB] a\n[DEBUG DB] b\n"}},
        {"nothing is no piece", [] { writeLines(""); }, {}},
        {"UTF-8 passes unchanged", [] { writeLine("text='Zahnärzt 🦷'"); }, {"text='Zahnärzt 🦷'\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pieces sink;
        {
            ScopedLogSink installed(&sink);
            c.write();
        }
        EXPECT_EQ(sink.pieces, c.pieces);
    }
}

// A test that ends early (a failed ASSERT returns, an exception unwinds) must not leave its sink
// installed for the next one.
TEST(LogSink, ScopedSinksNestAndPutThePreviousBackWhenLeftByAnException) {
    Pieces outer;
    Pieces inner;
    {
        ScopedLogSink outerInstalled(&outer);
        writeLine("to the outer sink");
        try {
            ScopedLogSink innerInstalled(&inner);
            writeLine("to the inner sink");
            throw std::runtime_error("the test ended early");
        } catch (const std::runtime_error&) {
        }
        writeLine("to the outer sink again");
        ScopedLogSink restoredEarly(&inner);
        writeLine("to the inner sink again");
        restoredEarly.restore();
        writeLine("to the outer sink after the restore");
    }
    EXPECT_EQ(outer.text(), "to the outer sink\nto the outer sink again\nto the outer sink after the restore\n");
    EXPECT_EQ(inner.text(), "to the inner sink\nto the inner sink again\n");
    EXPECT_EQ(LogSink::install(nullptr), nullptr) << "standard output was not restored";
}

TEST(LogSink, LinesFromTwoThreadsArriveWholeAndEachThreadsInOrder) {
    constexpr int kLinesPerThread = 20000;
    Pieces sink;
    {
        ScopedLogSink installed(&sink);
        std::latch start(2);
        auto writer = [&start](char name) {
            start.arrive_and_wait();  // both write at the same time
            for (int i = 0; i < kLinesPerThread; ++i) writeLine(std::string(1, name) + " line " + std::to_string(i));
        };
        std::thread first(writer, 'A');
        std::thread second(writer, 'B');
        first.join();
        second.join();
    }
    ASSERT_EQ(sink.pieces.size(), size_t(2 * kLinesPerThread));
    int next[2] = {0, 0};
    for (const std::string& piece : sink.pieces) {
        ASSERT_TRUE(piece.size() > 2 && (piece[0] == 'A' || piece[0] == 'B')) << piece;
        int& expected = next[piece[0] - 'A'];
        ASSERT_EQ(piece, std::string(1, piece[0]) + " line " + std::to_string(expected) + "\n");
        ++expected;
    }
    EXPECT_EQ(next[0], kLinesPerThread);
    EXPECT_EQ(next[1], kLinesPerThread);
}

}  // namespace

}  // namespace dayvane
