// The per-user key-value store behind the display settings: one JSON file.
//
// File format: one JSON object in UTF-8 without white space. Every member this store writes is
// named kKeyPrefix + key ("dayvane.fontSize"); members without the prefix belong to someone else:
// they are ignored on reading and written back unchanged, in their place, on every rewrite.
// Doubles are written with a fractional part (18.0), integers as whole numbers.
//
// Semantics: the store holds all entries in memory. Every write of one key rewrites the whole file
// from that copy, replacing it atomically (a crash mid-write leaves the old file). A missing or
// empty file, or one whose top-level value is not an object, holds no entries. A file that cannot
// be parsed also reads as empty; it is kept, renamed with the suffix ".corrupt", just before the
// first write replaces it.
//
// Location: the file PreferencesStore::kFileName in the folder that the installed locator names
// (installPreferencesStore() uses userSettingsFolder()). Without a location reads give nothing and
// writes log "Unable to determine where to write preferences." and yield false.
//
// Thread: the UI thread. The file is read and written in one synchronous step each; the tasks
// complete when that step is done. Failure: a write that fails logs "Error saving preferences to
// disk: " + the reason on standard output and yields false (the in-memory copy keeps the value).
// Loading fails (instance() raises) only when the locator raises or an existing file cannot be
// read; the store is then not cached and the next instance() tries again.
#pragma once

#include "scoped_slot.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace dayvane {

// The file the store lives in; nullopt when there is no location. May throw when the lookup
// itself fails.
using PreferencesLocator = std::function<std::optional<QString>()>;

class PreferencesStore {
public:
    static constexpr const char* kKeyPrefix = "dayvane.";
    static constexpr const char* kFileName = "preferences.json";

    // The store of this process, loading the file on first use; later calls give the same store
    // until another locator is installed.
    static QCoro::Task<std::shared_ptr<PreferencesStore>> instance();

    // Absent, or present with a value of another kind, gives nullopt. getDouble accepts any JSON
    // number; getInt only whole numbers.
    std::optional<double> getDouble(const QString& key) const;
    std::optional<long long> getInt(const QString& key) const;
    // Only JSON true and false.
    std::optional<bool> getBool(const QString& key) const;

    // Stores the value in memory and rewrites the file; true when the file was written.
    QCoro::Task<bool> setDouble(QString key, double value);
    QCoro::Task<bool> setInt(QString key, long long value);
    QCoro::Task<bool> setBool(QString key, bool value);

    // The location in use (nullopt: none).
    const std::optional<QString>& filePath() const { return _path; }

private:
    PreferencesStore(std::optional<QString> path, nlohmann::ordered_json document, bool moveAside);
    static std::shared_ptr<PreferencesStore> load(const PreferencesLocator& locator);
    const nlohmann::ordered_json* find(const QString& key) const;
    bool write();

    std::optional<QString> _path;
    nlohmann::ordered_json _document;  // the whole object, foreign members included
    bool _moveAsideBeforeWrite;        // the file on disk could not be used and is to be kept
};

// Uses the per-user settings folder of folder_lookup.h. Drops a store loaded earlier.
void installPreferencesStore();
// Uses `locator` instead (tests, other platforms; an empty one: no location). Drops a store loaded
// earlier. Returns the previous locator.
PreferencesLocator installPreferencesStore(PreferencesLocator locator);
// Installs a locator for the lifetime of the guard and restores the previous one afterwards; each
// swap drops the loaded store, so the next instance() reads the file afresh.
using ScopedPreferencesLocator = ScopedSlot<PreferencesLocator, &installPreferencesStore>;

}  // namespace dayvane
