// The state of one open settings dialog and what its controls do.
//
// The font size is applied and stored at once on every slider step (through the shell's setter,
// not awaited); the theme choice stays pending until OK, and only a theme that differs from the
// one in force is applied. The pending theme is taken from the colour scheme provider once, when
// the dialog first finds its place below it; later rebuilds leave the user's choice alone.
//
// Thread: the UI thread. Failure: the setters report their own failures; the website link ends
// quietly when the launcher says no, and a launcher error goes to reportUncaughtError (the caller
// runs it detached), never to the user.
#pragma once

#include "calendar_sync.h"
#include "color_schemes.h"
#include "sync_account.h"

#include <QObject>
#include <QPointer>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace dayvane {

class SettingsDialogState : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinFontSize = 10.0;
    static constexpr double kMaxFontSize = 28.0;
    static constexpr int kSliderDivisions = 9;
    static inline const QString kVersion = QStringLiteral("20260502");
    static inline const QString kWebsite = QStringLiteral("https://quenmoor.com");

    // `dialog`: the widget below the colour scheme provider (the theme is read through it) that
    // OK closes.
    SettingsDialogState(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* dialog);

    double tempFontSize() const { return _tempFontSize; }
    ColorMode tempColorMode() const { return _tempColorMode; }
    bool colorModeTaken() const { return _colorModeTaken; }

    // Takes _tempColorMode from the provider the first time only.
    void takeColorModeOnce();

    // A slider value: shown at once and handed to the shell's setter at once.
    void onSliderChanged(double value);
    // A theme option: pending until OK.
    void selectColorMode(ColorMode mode);
    // OK: the font size again, the theme when it differs from the one in force, then close.
    void ok();
    // The website link: asks the URL launcher whether it can open the address, then opens it.
    QCoro::Task<void> openWebsite();

    // Calendar files (iCalendar). Import reads `path` into the store (calendar_transfer.h), arms
    // the reminder of every new appointment as a save in the editor does, and then calls the
    // appointments-changed callback so the pages refresh. Export writes every appointment to
    // `path`. Either way the result line, or what went wrong, becomes calendarFileMessage(); the
    // store and the file are left as they were on failure. The dialog may close meanwhile (the
    // import goes on). One import at a time: a second one while one runs is ignored.
    QCoro::Task<void> importCalendarFile(QString path);
    QCoro::Task<void> exportCalendarFile(QString path);
    const QString& calendarFileMessage() const { return _calendarFileMessage; }
    // While an import runs: whether to show its progress (a file of kProgressFileBytes or more,
    // or one still running after kProgressDelayMs), how far it is (0..1000, refreshed through
    // changed()), and Cancel, which leaves the store as it was unless the rows are already in.
    static constexpr qint64 kProgressFileBytes = 256 * 1024;
    static constexpr int kProgressDelayMs = 500;
    bool importing() const { return _import != nullptr; }
    bool showsImportProgress() const { return _import && _importShowsProgress; }
    int importPermille() const;
    void cancelImport();
    void setOnAppointmentsChanged(std::function<void()> callback) { _onAppointmentsChanged = std::move(callback); }

    // Running without the window (background_settings.h). Read from the preferences when the
    // state is made; each change is stored and handed to the host at once (no OK needed). A change
    // the host refuses (the login entry cannot be written) becomes backgroundMessage(); the choice
    // stays stored, and the next start hands it to the host again.
    bool keepRemindingWhenClosed() const { return _keepRemindingWhenClosed; }
    bool startAtLogin() const { return _startAtLogin; }
    const QString& backgroundMessage() const { return _backgroundMessage; }
    QCoro::Task<void> loadBackgroundSettings();
    QCoro::Task<void> setKeepRemindingWhenClosed(bool enabled);
    QCoro::Task<void> setStartAtLogin(bool enabled);

    // The sync account, through the installed SyncAccountService (none installed: the section is
    // not offered). loadSyncAccount() reads the stored account once; findCalendars() asks the
    // server which calendars the address leads to (off the UI thread) and offers them, the stored
    // one or the first chosen; saveSyncAccount() stores the chosen calendar with the password;
    // removeSyncAccount() forgets both. Each reports in syncMessage(); one such step at a time
    // (syncBusy()), a second one meanwhile is ignored. The scheduler's words are syncStateText().
    bool offersSync() const;
    QCoro::Task<void> loadSyncAccount();
    QCoro::Task<void> findCalendars(QString address, QString user, QString password);
    QCoro::Task<void> saveSyncAccount(QString address, QString user, QString password);
    QCoro::Task<void> removeSyncAccount();
    void chooseCalendar(int index);
    void syncNow();
    const std::optional<SyncAccount>& storedSyncAccount() const { return _storedSyncAccount; }
    const QList<CalendarChoice>& calendarChoices() const { return _calendarChoices; }
    int chosenCalendar() const { return _chosenCalendar; }
    const QString& syncMessage() const { return _syncMessage; }
    bool syncBusy() const { return _syncBusy; }
    QString syncStateText() const;

    // "18" for 18.0 and for 17.9: the whole-number part.
    static QString fontSizeText(double size);
    // The slider position (0..9) nearest to `size`, within range.
    static int sliderPosition(double size);
    static double sliderValue(int position);
    // The label of a theme option, by index: above 1 professional, above 0 dark, else pink.
    static QString colorModeLabel(ColorMode mode);
    // "quenmoor.com"
    static QString websiteHost();

signals:
    void changed();
    // The stored account was read (the dialog fills its fields from it once).
    void syncAccountLoaded();

private:
    QPointer<QWidget> _dialog;
    const std::function<void(double)> _onFontSizeChanged;
    double _tempFontSize;
    ColorMode _tempColorMode = ColorMode::pink;
    bool _colorModeTaken = false;
    QString _calendarFileMessage;
    struct Import;
    std::shared_ptr<Import> _import;
    bool _importShowsProgress = false;
    QTimer _importProgressTimer;
    std::function<void()> _onAppointmentsChanged;
    bool _keepRemindingWhenClosed = false;
    bool _startAtLogin = false;
    QString _backgroundMessage;
    std::optional<SyncAccount> _storedSyncAccount;
    QList<CalendarChoice> _calendarChoices;
    int _chosenCalendar = -1;
    QString _syncMessage;
    bool _syncBusy = false;
};

}  // namespace dayvane
