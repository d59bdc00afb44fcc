// The sync password in a real desktop keyring (gnome-keyring's Secret Service on a private bus):
// stored, read back, replaced and deleted under "Dayvane", and found in no file of the sandbox.
#include "await.h"
#include "password_store.h"
#include "secret_service_session.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace dayvane {

namespace {

const QString kKey = QStringLiteral("ann@https://dav.example.org/calendars/ann/personal/");
const QByteArray kPassword = "correct horse 7 battery";

// The sandbox's HOME and XDG folders for this process too, so that anything the keyring code
// might write lands where the test looks; the previous values come back afterwards.
class ScopedHome {
public:
    explicit ScopedHome(const test::SecretServiceSession::Folders& folders) {
        set("HOME", folders.home);
        set("XDG_DATA_HOME", folders.dataHome);
        set("XDG_CONFIG_HOME", folders.configHome);
        set("XDG_CACHE_HOME", folders.cacheHome);
    }
    ~ScopedHome() {
        for (const auto& [name, value] : saved_) {
            if (value) qputenv(name, *value);
            else qunsetenv(name);
        }
    }

private:
    void set(const char* name, const QString& value) {
        saved_.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        QDir().mkpath(value);
        qputenv(name, value.toUtf8());
    }
    QList<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

SyncError::Kind errorKind(QCoro::Task<QString> task) {
    try {
        test::awaitTask(std::move(task));
    } catch (const SyncError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no SyncError";
    return SyncError::Kind::Busy;
}

TEST(PasswordStoreTest, StoresReadsReplacesAndDeletesInTheKeyringAndInNoFile) {
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const auto folders = test::SecretServiceSession::Folders::below(sandbox.path());
    ScopedHome home(folders);
    test::SecretServiceSession keyring(folders);

    EXPECT_EQ(errorKind(password_store::read(kKey)), SyncError::Kind::NoPassword);

    test::awaitTask(password_store::write(kKey, QString::fromUtf8(kPassword)));
    EXPECT_EQ(test::awaitTask(password_store::read(kKey)), QString::fromUtf8(kPassword));
    // In the desktop's keyring, where another program finds it under the service name.
    EXPECT_EQ(keyring.lookup({{QStringLiteral("user"), kKey}, {QStringLiteral("server"), password_store::kServiceName}}),
              std::optional<QByteArray>(kPassword));
    EXPECT_EQ(test::filesContaining(sandbox.path(), kPassword), QStringList());

    // Another account's password is its own entry; a new password replaces the old one.
    const QString otherKey = QStringLiteral("bob@https://dav.example.org/calendars/bob/work/");
    test::awaitTask(password_store::write(otherKey, QStringLiteral("bob's")));
    test::awaitTask(password_store::write(kKey, QStringLiteral("new one")));
    EXPECT_EQ(test::awaitTask(password_store::read(kKey)), QStringLiteral("new one"));
    EXPECT_EQ(test::awaitTask(password_store::read(otherKey)), QStringLiteral("bob's"));

    test::awaitTask(password_store::remove(kKey));
    EXPECT_EQ(errorKind(password_store::read(kKey)), SyncError::Kind::NoPassword);
    test::awaitTask(password_store::remove(kKey));  // gone already: not an error
    EXPECT_EQ(test::awaitTask(password_store::read(otherKey)), QStringLiteral("bob's"));
    EXPECT_EQ(test::filesContaining(sandbox.path(), "new one"), QStringList());
    EXPECT_EQ(test::filesContaining(sandbox.path(), "bob's"), QStringList());
}

// CTest runs each case in a process of its own: the keyring code keeps the first session bus it
// connected to, so this case cannot follow the one above in one process.
TEST(PasswordStoreTest, WithoutAKeyringTheUserIsToldAndNothingIsWritten) {
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    ScopedHome home(test::SecretServiceSession::Folders::below(sandbox.path()));
    // A session bus that no one serves: no Secret Service, no other keyring.
    const QByteArray bus = "unix:path=" + sandbox.filePath(QStringLiteral("no-bus")).toUtf8();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    try {
        test::awaitTask(password_store::write(kKey, QString::fromUtf8(kPassword)));
        ADD_FAILURE() << "stored without a keyring";
    } catch (const SyncError& error) {
        EXPECT_EQ(error.kind(), SyncError::Kind::Storage);
        EXPECT_EQ(error.userText(), QStringLiteral("The desktop's keyring is not available"));
    }
    EXPECT_EQ(test::filesContaining(sandbox.path(), kPassword), QStringList());
}

}  // namespace

}  // namespace dayvane
