// The zone half of WallClockWatcher on a real folder watched through inotify: replacing the zone
// link is reported once, other changes in the folder are not. (Setting the real clock, the timerfd
// half, needs privileges and would disturb the machine; the end-to-end tests move the program's
// clock with libfaketime instead.)
#include "wall_clock_watcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace dayvane {

namespace {

// Points `link` at `target` the way the time-date tools do: a new link renamed over the old one.
bool replaceLink(const QString& link, const QString& target) {
    const QString temporary = link + QStringLiteral(".new");
    QFile::remove(temporary);
    return QFile::link(target, temporary) && std::rename(qPrintable(temporary), qPrintable(link)) == 0;
}

TEST(WallClockWatcher, ReportsAReplacedZoneLinkButNotOtherChangesInItsFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("localtime"));
    ASSERT_TRUE(replaceLink(link, QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")));

    WallClockWatcher watcher;
    QSignalSpy changed(&watcher, &WallClockWatcher::wallClockChanged);
    watcher.start(true, link);

    struct Step {
        const char* name;
        std::function<bool()> act;
        int reports;  // wallClockChanged signals expected so far
    };
    const Step steps[] = {
        {"another file appears", [&] {
             QFile other(folder.filePath(QStringLiteral("hostname")));
             return other.open(QIODevice::WriteOnly) && other.write("box\n") > 0;
         }, 0},
        {"the zone moves to Tokyo", [&] { return replaceLink(link, QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo")); }, 1},
        {"the same zone written again", [&] { return replaceLink(link, QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo")); }, 1},
        {"back to Berlin", [&] { return replaceLink(link, QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")); }, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.act());
        if (step.reports > changed.size()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() == step.reports; }, 5000));
        }
        QTest::qWait(200);  // a wrong extra report would arrive by now
        EXPECT_EQ(changed.size(), step.reports);
    }
}

TEST(WallClockWatcher, WithoutTheZoneWatchOnlyTheClockIsWatched) {
    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("localtime"));
    ASSERT_TRUE(replaceLink(link, QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")));
    WallClockWatcher watcher;
    QSignalSpy changed(&watcher, &WallClockWatcher::wallClockChanged);
    EXPECT_TRUE(watcher.start(false, link));  // the timerfd is made and armed
    ASSERT_TRUE(replaceLink(link, QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo")));
    QTest::qWait(300);
    EXPECT_EQ(changed.size(), 0);
}

}  // namespace

}  // namespace dayvane
