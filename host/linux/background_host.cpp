/*
 * Connects the app's background channel to the window and the login entry. The host keeps a
 * BackgroundPolicy, and Apply mirrors it onto the window's close behaviour and onto a tray icon
 * that is made on first need. HandleMessage is a C-style callback that the engine calls with the
 * host as `self`. It changes the policy and reruns Apply, or writes or removes the autostart
 * entry, then answers through the reply.
 */
#include "background_host.h"

#include "autostart_entry.h"
#include "qt_top_level_window.h"
#include "tray_icon.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace dayvane {

BackgroundHost::BackgroundHost(QtTopLevelWindow& window, bool startedInBackground) : _window(window) {
    // Only the start mode is set here; keepRunningWhenClosed keeps its default until the app sends
    // setKeepRunningWhenClosed.
    _policy.startedInBackground = startedInBackground;
}

BackgroundHost::~BackgroundHost() = default;

void BackgroundHost::Start() { Apply(); }

void BackgroundHost::OpenWindow() { _window.Present(); }

void BackgroundHost::Quit() { _window.RequestClose(); }

void BackgroundHost::Apply() {
    _window.SetHideWhenClosed(_policy.HidesOnClose());
    // The tray is created once and then reused. Later, when the policy drops it, Apply only hides
    // it.
    if (_policy.ShowsTrayIcon() && !_tray) {
        // Without a native window the tray gets an empty icon.
        const QIcon icon = _window.NativeWindow() ? _window.NativeWindow()->windowIcon() : QIcon();
        // Both callbacks capture `this`; the tray is owned by the host, so it cannot call them
        // after the host is gone.
        _tray = std::make_unique<TrayIcon>(icon, [this] { OpenWindow(); }, [this] { Quit(); });
    }
    if (_tray) _tray->SetVisible(_policy.ShowsTrayIcon());
}

void BackgroundHost::HandleMessage(void* self, const char* method, const char* argumentsJson,
                                   DayvaneMessageReplyRef reply) {
    auto* host = static_cast<BackgroundHost*>(self);
    const QString name = QString::fromUtf8(method ? method : "");
    // Null or unparsable JSON gives an empty object, so `enabled` is undefined and the check below
    // fails.
    const QJsonValue enabled = QJsonDocument::fromJson(QByteArray(argumentsJson ? argumentsJson : "")).object().value(
        QStringLiteral("enabled"));
    auto fail = [reply](const QString& reason) {
        // The answer of a failure is a plain text.
        DayvaneMessageReplySend(reply, 0, reason.toUtf8().constData());
    };
    // This check runs before the method is matched, so an unknown method with bad arguments gets
    // this message rather than "unknown method".
    if (!enabled.isBool()) return fail(QStringLiteral("%1 needs {\"enabled\": true or false}").arg(name));
    if (name == QLatin1String("setKeepRunningWhenClosed")) {
        host->_policy.keepRunningWhenClosed = enabled.toBool();
        host->Apply();
    } else if (name == QLatin1String("setStartAtLogin")) {
        // The path is computed from the current process environment on every call, for both
        // writing and removing.
        const QString path = AutostartEntryPath(QProcessEnvironment::systemEnvironment());
        const std::optional<QString> failure =
            enabled.toBool()
                ? WriteAutostartEntry(path, AutostartEntryText(AutostartCommand(
                                                QCoreApplication::applicationFilePath(), qEnvironmentVariable("PATH"))))
                : RemoveAutostartEntry(path);
        if (failure) return fail(*failure);
    } else {
        return fail(QStringLiteral("unknown method %1").arg(name));
    }
    DayvaneMessageReplySend(reply, 1, "null");
}

}  // namespace dayvane
