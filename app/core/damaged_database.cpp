/*
 * Renames a database file and its SQLite companions to the first free dated set-aside name,
 * undoing earlier renames if one fails.
 */
#include "damaged_database.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <utility>
#include <vector>

namespace dayvane {

namespace {

const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

bool taken(const QString& candidate) {
    // A name is taken when it or any companion name exists, so a stray journal alone also skips
    // that number.
    if (QFileInfo::exists(candidate)) return true;
    for (const char* suffix : kCompanions)
        if (QFileInfo::exists(candidate + QLatin1String(suffix))) return true;
    return false;
}

}  // namespace

QString setAsideName(const QString& path, QDate day) {
    const QString base = path + QStringLiteral(".damaged-") + day.toString(Qt::ISODate);
    QString candidate = base;
    // The unsuffixed name is tried first, then -2, -3 and upward.
    for (int n = 2; taken(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

QString setAsideDamagedDatabase(const QString& path, QDate day) {
    const QString target = setAsideName(path, day);
    std::vector<std::pair<QString, QString>> moved;
    auto move = [&](const QString& from, const QString& to) {
        if (!QFile::rename(from, to)) {
            // Renames are undone newest first, each back to its source, and failures of these undo
            // renames are ignored.
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) QFile::rename(it->second, it->first);
            throw std::runtime_error("cannot rename " + from.toStdString() + " to " + to.toStdString());
        }
        moved.emplace_back(from, to);
    };
    move(path, target);
    for (const char* suffix : kCompanions) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion)) move(companion, target + QLatin1String(suffix));
    }
    return target;
}

}  // namespace dayvane
