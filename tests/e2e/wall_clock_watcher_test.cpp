// The zone half of WallClockWatcher on real files watched through inotify, in a private folder
// that the process's TZ names (TZ=":<folder>/localtime"): the zone file replaced by a link or a
// file, or rewritten in place, is reported once, and the process's local time follows it; other
// changes are not reported. Which file TZ makes the watcher follow is a table of its own. (Setting
// the real clock, the timerfd half, needs privileges and would disturb the machine; the end-to-end
// tests move the program's clock with libfaketime instead.)
#include "local_zone.h"
#include "wall_clock_watcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace dayvane {

namespace {

// 2026-01-15 12:00:00 UTC: winter in the north, summer in the south.
constexpr time_t kInstant = 1'768'478'400;

struct Zone {
    const char* name;
    long utcOffset;  // seconds east of UTC at kInstant
};
const Zone kBerlin{"Europe/Berlin", 3600};
const Zone kTokyo{"Asia/Tokyo", 9 * 3600};
const Zone kNewYork{"America/New_York", -5 * 3600};
const Zone kKolkata{"Asia/Kolkata", 5 * 3600 + 1800};

QByteArray zoneData(const Zone& zone) {
    QFile file(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(zone.name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The offset the process's local time has at kInstant, as localtime_r gives it.
long localUtcOffset() {
    tm fields{};
    localtime_r(&kInstant, &fields);
    return fields.tm_gmtoff;
}

// Sets TZ (nullopt: unset) for the guard's lifetime and puts the previous value back.
class ScopedTz {
public:
    explicit ScopedTz(const std::optional<QByteArray>& value)
        : wasSet_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ")) {
        set(value);
    }
    ~ScopedTz() { set(wasSet_ ? std::optional<QByteArray>(previous_) : std::nullopt); }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    static void set(const std::optional<QByteArray>& value) {
        if (value) qputenv("TZ", *value);
        else qunsetenv("TZ");
        tzset();  // TZ's text changed: read
    }
    bool wasSet_;
    QByteArray previous_;
};

// The kernel queues inotify events before the call that caused them returns, so one pass of the
// event loop hands the watcher all it will get from a change: after it, a report that did not come
// will not come.
void deliverQueuedEvents() { QCoreApplication::processEvents(); }

ino_t inodeOf(const QString& path) {
    struct stat status {};
    return ::stat(qPrintable(path), &status) == 0 ? status.st_ino : 0;
}

// Writes `data` into the existing file at `path` (following a link): same inode, new content.
bool rewriteInPlace(const QString& path, const QByteArray& data) {
    const ino_t before = inodeOf(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) return false;
    file.close();
    return before != 0 && inodeOf(path) == before;
}

// Rewrites the file at `path` in place in two writes, running `midway` between them; returns false
// when a step failed or `midway` did.
bool rewriteInTwoParts(const QString& path, const QByteArray& data, const std::function<bool()>& midway) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const qsizetype half = data.size() / 2;
    if (file.write(data.left(half)) != half || !file.flush()) return false;
    const bool midwayHeld = midway();
    if (file.write(data.mid(half)) != data.size() - half) return false;
    file.close();
    return midwayHeld;
}

// Replaces `path` the way package tools do: a new file, renamed over the old one.
bool replaceWithFile(const QString& path, const QByteArray& data) {
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) return false;
    file.close();
    return std::rename(qPrintable(temporary), qPrintable(path)) == 0;
}

// Points `link` at `target` the way the time-date tools do: a new link renamed over the old one.
bool replaceWithLink(const QString& link, const QString& target) {
    const QString temporary = link + QStringLiteral(".new");
    QFile::remove(temporary);
    return QFile::link(target, temporary) && std::rename(qPrintable(temporary), qPrintable(link)) == 0;
}

TEST(ZoneFileForTz, SystemFileWithoutTzAFileTzNamesAndNoneForAZoneName) {
    struct Case {
        const char* name;
        const char* tz;  // nullptr: unset
        std::optional<QString> file;
    };
    const Case cases[] = {
        {"unset", nullptr, QStringLiteral("/etc/localtime")},
        {"a colon alone: UTC", ":", std::nullopt},
        {"the system file after a colon", ":/etc/localtime", QStringLiteral("/etc/localtime")},
        {"another file after a colon", ":/home/me/zone", QStringLiteral("/home/me/zone")},
        {"a file without a colon", "/home/me/zone", QStringLiteral("/home/me/zone")},
        {"a zone name after a colon", ":Europe/Berlin", std::nullopt},
        {"a zone name", "Europe/Berlin", std::nullopt},
        {"a rule", "CET-1CEST,M3.5.0,M10.5.0/3", std::nullopt},
        {"empty: UTC", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zoneFileForTz(c.tz), c.file);
    }
}

class ZoneWatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("zones")));
        for (const Zone* zone : {&kBerlin, &kTokyo, &kNewYork, &kKolkata}) ASSERT_FALSE(zoneData(*zone).isEmpty()) << zone->name;
    }
    QString path(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
};

TEST_F(ZoneWatch, EachChangeOfTheZoneFileIsReportedOnceAndTheLocalTimeFollowsIt) {
    const QString zoneFile = path(QStringLiteral("localtime"));
    ASSERT_TRUE(replaceWithFile(zoneFile, zoneData(kBerlin)));
    ScopedTz tz(":" + QFile::encodeName(zoneFile));
    ASSERT_EQ(localUtcOffset(), kBerlin.utcOffset);

    WallClockWatcher watcher;
    QSignalSpy changed(&watcher, &WallClockWatcher::wallClockChanged);
    watcher.start(zoneFileForTz(std::getenv("TZ")));

    struct Step {
        const char* name;
        std::function<bool()> act;
        const Zone* reported;  // the zone now in force, or nullptr: no report
    };
    qsizetype reports = 0;  // expected so far
    const QString tokyo = path(QStringLiteral("zones/tokyo"));
    const QString newYork = path(QStringLiteral("zones/new-york"));
    ASSERT_TRUE(replaceWithFile(tokyo, zoneData(kTokyo)));
    ASSERT_TRUE(replaceWithFile(newYork, zoneData(kNewYork)));
    const Step steps[] = {
        {"another file in the folder is written", [&] { return replaceWithFile(path(QStringLiteral("hostname")), "box\n"); }, nullptr},
        {"the file is rewritten in place with Tokyo", [&] { return rewriteInPlace(zoneFile, zoneData(kTokyo)); }, &kTokyo},
        {"the file is rewritten in place with the same zone", [&] { return rewriteInPlace(zoneFile, zoneData(kTokyo)); }, nullptr},
        {"the file is replaced by New York", [&] { return replaceWithFile(zoneFile, zoneData(kNewYork)); }, &kNewYork},
        {"the new file is rewritten in place with Berlin", [&] { return rewriteInPlace(zoneFile, zoneData(kBerlin)); }, &kBerlin},
        {"the file is written in two parts: nothing before its writer closes it", [&] {
             return rewriteInTwoParts(zoneFile, zoneData(kKolkata), [&] {
                 deliverQueuedEvents();
                 return changed.size() == reports && localUtcOffset() == kBerlin.utcOffset;
             });
         }, &kKolkata},
        {"the file is replaced by a link to Tokyo", [&] { return replaceWithLink(zoneFile, tokyo); }, &kTokyo},
        {"the link's target is rewritten in place with Berlin", [&] { return rewriteInPlace(tokyo, zoneData(kBerlin)); }, &kBerlin},
        {"the link is pointed at New York", [&] { return replaceWithLink(zoneFile, newYork); }, &kNewYork},
        {"the link's former target is rewritten", [&] { return rewriteInPlace(tokyo, zoneData(kKolkata)); }, nullptr},
        {"the link is pointed at the same file again", [&] { return replaceWithLink(zoneFile, newYork); }, nullptr},
        {"the link's target is rewritten in place with Tokyo", [&] { return rewriteInPlace(newYork, zoneData(kTokyo)); }, &kTokyo},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.act());
        if (step.reported) {
            ++reports;
            EXPECT_TRUE(QTest::qWaitFor([&] { return changed.size() >= reports; }, 5000));
        }
        deliverQueuedEvents();
        ASSERT_EQ(changed.size(), reports);
        if (step.reported) {
            EXPECT_EQ(localUtcOffset(), step.reported->utcOffset);
        }
    }
}

TEST_F(ZoneWatch, WithoutAZoneFileOnlyTheClockIsWatched) {
    const QString zoneFile = path(QStringLiteral("localtime"));
    ASSERT_TRUE(replaceWithLink(zoneFile, QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")));
    WallClockWatcher watcher;
    QSignalSpy changed(&watcher, &WallClockWatcher::wallClockChanged);
    EXPECT_TRUE(watcher.start(std::nullopt));  // the timerfd is made and armed
    ASSERT_TRUE(replaceWithLink(zoneFile, QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo")));
    deliverQueuedEvents();
    EXPECT_EQ(changed.size(), 0);
}

}  // namespace

}  // namespace dayvane
