// The preferences file: one JSON object the user (or another program) may have edited.
//
// Properties: loading any file content never crashes; the display settings read as a number or
// nothing; a write afterwards succeeds, keeps every member that belongs to someone else unchanged
// in the file, and the written value reads back after a reload.
#include "await.h"
#include "fuzz_support.h"
#include "preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace dayvane {

namespace {

QCoreApplication* application = nullptr;

std::shared_ptr<PreferencesStore> Load(const QString& path) {
    installPreferencesStore([path]() -> std::optional<QString> { return path; });
    return test::awaitTask(PreferencesStore::instance());
}

}  // namespace

}  // namespace dayvane

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace dayvane;
    application = new QCoreApplication(*argc, *argv);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dayvane;
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(PreferencesStore::kFileName));
    const QByteArray original = fuzz::Bytes(data, size);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(original);
    }

    std::shared_ptr<PreferencesStore> store = Load(path);
    (void)store->getDouble(QStringLiteral("fontSize"));
    (void)store->getInt(QStringLiteral("colorMode"));

    fuzz::Check(test::awaitTask(store->setDouble(QStringLiteral("fontSize"), 21.5)), "the file can be rewritten");
    fuzz::Check(Load(path)->getDouble(QStringLiteral("fontSize")) == 21.5, "the written value reads back");

    // Members that are not ours survive the rewrite, value for value.
    const auto before = nlohmann::ordered_json::parse(original.constBegin(), original.constEnd(), nullptr, false);
    if (before.is_object()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) std::abort();
        const QByteArray written = file.readAll();
        const auto after = nlohmann::ordered_json::parse(written.constBegin(), written.constEnd(), nullptr, false);
        fuzz::Check(after.is_object(), "the rewritten file is an object");
        for (const auto& [key, value] : before.items()) {
            if (key.rfind(PreferencesStore::kKeyPrefix, 0) == 0) continue;
            fuzz::Check(after.contains(key) && after[key] == value, "foreign members are kept");
        }
    }
    installPreferencesStore(PreferencesLocator());
    return 0;
}
