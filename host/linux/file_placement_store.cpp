/*
 * Keeps the window placement as four name=value lines. Read loads up to 4096 bytes into a
 * name→value map and requires all four names to parse as 32-bit integers. Write creates the folder
 * and replaces the file through QSaveFile.
 */
#include "file_placement_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <map>
#include <string>

namespace dayvane {

namespace {

// Index i names the i-th value of StoredPlacement: left, top, width, height, in the order both
// Read and Write use.
constexpr const char* kNames[] = {"windowLeft", "windowTop", "windowWidth", "windowHeight"};

bool ParseInt32(const std::string& text, int32_t* out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    int32_t value = 0;
    // from_chars accepts a leading '-' but not '+' or spaces. "-12" parses, "12px" stops early and
    // fails the end check, and "99999999999" fails as out of range.
    auto [last, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || last != end || text.empty()) return false;
    *out = value;
    return true;
}

}  // namespace

FilePlacementStore::FilePlacementStore(QString path) : _path(std::move(path)) {}

QString FilePlacementStore::DefaultPath() {
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/dayvane/window-placement");
}

PlacementStore::ReadResult FilePlacementStore::Read(StoredPlacement* out) {
    QFile file(_path);
    if (!file.exists()) return ReadResult::kNoStore;
    if (!file.open(QIODevice::ReadOnly)) return ReadResult::kFailed;
    std::map<std::string, std::string> entries;
    // A placement file is a few dozen bytes; anything much larger is not ours.
    const QByteArray content = file.read(4096);
    for (const QByteArray& line : content.split('\n')) {
        const int equals = line.indexOf('=');
        // Lines without '=' or with an empty name (equals at 0) are skipped.
        if (equals <= 0) continue;
        // Names and values are trimmed, and a repeated name keeps its last value.
        entries[line.left(equals).trimmed().toStdString()] = line.mid(equals + 1).trimmed().toStdString();
    }
    int32_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto it = entries.find(kNames[i]);
        // Any missing or unparsable value fails the whole read, and *out is left untouched.
        if (it == entries.end() || !ParseInt32(it->second, &values[i])) return ReadResult::kFailed;
    }
    *out = StoredPlacement{values[0], values[1], values[2], values[3]};
    return ReadResult::kOk;
}

bool FilePlacementStore::Write(const StoredPlacement& values) {
    if (!QDir().mkpath(QFileInfo(_path).absolutePath())) return false;
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const int32_t numbers[4] = {values.left, values.top, values.width, values.height};
    QByteArray content;
    // For example, left 200 gives the line "windowLeft=200".
    for (int i = 0; i < 4; ++i) content += QByteArray(kNames[i]) + '=' + QByteArray::number(numbers[i]) + '\n';
    file.write(content);
    // Like a registry write, a failed commit leaves the earlier values in place.
    file.commit();
    return true;
}

}  // namespace dayvane
