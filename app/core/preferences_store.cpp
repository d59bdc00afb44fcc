/*
 * Loads one JSON object from the file that the installed locator names, keeps it in memory, and
 * rewrites the whole object on every set. instance() caches the loaded store until
 * installPreferencesStore swaps the locator. The getters look up prefixed members and check their
 * JSON kind. The setters change the in-memory object, then call write, which creates the folder,
 * moves an unusable file aside once, and replaces the file through QSaveFile.
 */
#include "preferences_store.h"

#include "folder_lookup.h"
#include "log_sink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>
#include <utility>

namespace dayvane {

namespace {

// It starts empty, so until a locator is installed, load sees no location: reads give nothing and
// writes fail.
PreferencesLocator installedLocator;
std::shared_ptr<PreferencesStore> loadedStore;

void logLine(const QString& line) { writeLine(line.toStdString()); }

// Example: the key "fontSize" becomes the member "dayvane.fontSize".
std::string memberName(const QString& key) { return std::string(PreferencesStore::kKeyPrefix) + key.toStdString(); }

// A free name for keeping an unusable file: "<file>.corrupt", then "<file>.corrupt.1", ...
QString asideName(const QString& path) {
    QString candidate = path + QStringLiteral(".corrupt");
    // Example: when "p.corrupt" and "p.corrupt.1" both exist, the result is "p.corrupt.2".
    for (int n = 1; QFileInfo::exists(candidate); ++n) candidate = path + QStringLiteral(".corrupt.%1").arg(n);
    return candidate;
}

}  // namespace

PreferencesStore::PreferencesStore(std::optional<QString> path, nlohmann::ordered_json document, bool moveAside)
    : _path(std::move(path)), _document(std::move(document)), _moveAsideBeforeWrite(moveAside) {}

std::shared_ptr<PreferencesStore> PreferencesStore::load(const PreferencesLocator& locator) {
    // An empty locator means no location; a locator that throws lets the exception leave load, so
    // instance() caches nothing.
    std::optional<QString> path = locator ? locator() : std::nullopt;
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    bool moveAside = false;
    if (path && QFileInfo::exists(*path)) {
        QFile file(*path);
        // A missing file is not an error, but an existing file that cannot be opened raises.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path->toStdString() + ": " + file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        // A file holding only white space reads as empty and is not flagged, so it is overwritten
        // rather than kept aside.
        if (!bytes.trimmed().isEmpty()) {
            nlohmann::ordered_json parsed =
                nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
            if (parsed.is_object())
                document = std::move(parsed);
            else
                moveAside = true;  // unparsable or not an object: reads as empty, kept on first write
        }
    }
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<PreferencesStore>(new PreferencesStore(std::move(path), std::move(document), moveAside));
}

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesStore::instance() {
    // When load throws, loadedStore stays empty and the next call loads again.
    if (!loadedStore) loadedStore = load(installedLocator);
    // A copy on purpose: QCoro's promise moves from any lvalue handed to co_return.
    std::shared_ptr<PreferencesStore> store = loadedStore;
    co_return store;
}

const nlohmann::ordered_json* PreferencesStore::find(const QString& key) const {
    const auto it = _document.find(memberName(key));
    return it == _document.end() ? nullptr : &*it;
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const {
    const nlohmann::ordered_json* value = find(key);
    // Integer and floating JSON numbers both pass, so a stored 18 reads as 18.0.
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<long long> PreferencesStore::getInt(const QString& key) const {
    const nlohmann::ordered_json* value = find(key);
    // A member written as 18.0 is a floating number and gives nullopt here.
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<long long>();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    const nlohmann::ordered_json* value = find(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

QCoro::Task<bool> PreferencesStore::setBool(QString key, bool value) {
    // In an ordered_json, an existing member is replaced in its place and a new one is appended at
    // the end, so foreign members keep their order.
    _document[memberName(key)] = value;
    co_return write();
}

QCoro::Task<bool> PreferencesStore::setDouble(QString key, double value) {
    _document[memberName(key)] = value;
    co_return write();
}

QCoro::Task<bool> PreferencesStore::setInt(QString key, long long value) {
    _document[memberName(key)] = value;
    co_return write();
}

bool PreferencesStore::write() {
    if (!_path) {
        logLine(QStringLiteral("Unable to determine where to write preferences."));
        return false;
    }
    const QString& path = *_path;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        logLine(QStringLiteral("Error saving preferences to disk: cannot create folder ") + folder);
        return false;
    }
    // Only a file still present needs keeping; if it vanished since loading, there is nothing to
    // move.
    if (_moveAsideBeforeWrite && QFileInfo::exists(path)) {
        const QString aside = asideName(path);
        if (!QFile::rename(path, aside)) {
            logLine(QStringLiteral("Error saving preferences to disk: cannot keep the unreadable file as ") + aside);
            return false;
        }
    }
    // This is reached only after the rename succeeded or there was no file; a failed rename
    // returns above with the flag still set, so the next write tries again.
    _moveAsideBeforeWrite = false;

    // The dump has no indentation, does not escape non-ASCII characters, and replaces invalid
    // UTF-8 instead of throwing.
    const std::string text = _document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("Error saving preferences to disk: ") + file.errorString());
        return false;
    }
    // A short write or a failed commit discards the temporary file and leaves the old file in
    // place. The reason is read before cancelWriting can change it.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        logLine(QStringLiteral("Error saving preferences to disk: ") + reason);
        return false;
    }
    return true;
}

void installPreferencesStore() {
    installPreferencesStore([]() -> std::optional<QString> {
        const std::optional<QString> folder = userSettingsFolder();
        if (!folder) return std::nullopt;
        // The result is the folder, a slash, then "preferences.json".
        return *folder + QLatin1Char('/') + QLatin1String(PreferencesStore::kFileName);
    });
}

PreferencesLocator installPreferencesStore(PreferencesLocator locator) {
    // Dropping the cached store makes the next instance() load through the new locator.
    loadedStore.reset();
    return std::exchange(installedLocator, std::move(locator));
}

}  // namespace dayvane
