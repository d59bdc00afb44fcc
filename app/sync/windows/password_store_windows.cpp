// The password in the Windows Credential Manager: a generic credential per account, named
// "Dayvane:<key>", kept for the user (CRED_PERSIST_LOCAL_MACHINE: this computer, not roaming).
#include "password_store.h"

#include <windows.h>
#include <wincred.h>

#include <string>

namespace dayvane::password_store {

namespace {

// A key "k" becomes the target "Dayvane:k".
std::wstring targetName(const QString& key) { return (kServiceName + QLatin1Char(':') + key).toStdWString(); }

// The Credential Manager's error code goes into the detail; the user sees the keyring sentence.
[[noreturn]] void unavailable(DWORD error) {
    throw SyncError(SyncError::Kind::Storage, QStringLiteral("The desktop's keyring is not available"),
                    QStringLiteral("Credential Manager error %1").arg(error));
}

}  // namespace

// No call here suspends, so the task completes synchronously when first awaited.
QCoro::Task<QString> read(QString key) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(key).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        // Read at once, before any other call can replace the thread's last error.
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND)
            throw SyncError(SyncError::Kind::NoPassword, QStringLiteral("The password is not in the keyring"));
        unavailable(error);
    }
    const QString password = QString::fromUtf8(reinterpret_cast<const char*>(credential->CredentialBlob),
                                               int(credential->CredentialBlobSize));
    // The blob is wiped before CredFree, so the password's bytes do not linger in freed memory.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    co_return password;
}

QCoro::Task<void> write(QString key, QString password) {
    QByteArray secret = password.toUtf8();
    std::wstring target = targetName(key);
    std::wstring user = key.toStdWString();
    // Zero-initialised, so every field not set below is empty.
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
    credential.CredentialBlobSize = DWORD(secret.size());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&credential, 0);
    // The error is captured before the wipe, and the wipe happens on both paths before any throw.
    const DWORD error = written ? 0 : GetLastError();
    SecureZeroMemory(secret.data(), size_t(secret.size()));
    if (!written) unavailable(error);
    co_return;
}

QCoro::Task<void> remove(QString key) {
    if (!CredDeleteW(targetName(key).c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD error = GetLastError();
        // A missing credential is not an error, as the header promises.
        if (error != ERROR_NOT_FOUND) unavailable(error);
    }
    co_return;
}

}  // namespace dayvane::password_store
