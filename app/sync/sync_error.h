// What went wrong in a sync, in the words the settings dialog and `dayvane-ics sync` show.
#pragma once

#include <QString>

#include <stdexcept>

namespace dayvane {

class SyncError : public std::runtime_error {
public:
    enum class Kind {
        Unreachable,          // "Could not reach the server"
        PasswordRefused,      // "The server refused the password"
        CertificateRejected,  // "The server's certificate could not be verified"
        InsecureAddress,      // "Plain http:// is only allowed for this computer's own addresses"
        NotACalendar,         // "The address is not a calendar that holds appointments"
        NoCalendar,           // "The server offers no calendar for appointments"
        ServerError,          // "The server answered with an error (HTTP 500)"
        Storage,              // the calendar file failed; the text names the problem
        NoAccount,            // "No sync account is set up"
        NoPassword,           // "The password is not in the keyring"
        Busy,                 // "A sync is already running"
    };

    SyncError(Kind kind, QString userText, QString detail = {})
        : std::runtime_error(userText.toStdString()), _kind(kind), _userText(std::move(userText)),
          _detail(std::move(detail)) {}

    Kind kind() const { return _kind; }
    // One sentence for the user; never holds a password.
    const QString& userText() const { return _userText; }
    // What the network layer or the server said (for the command line's line); may be empty.
    const QString& detail() const { return _detail; }

private:
    Kind _kind;
    QString _userText;
    QString _detail;
};

}  // namespace dayvane
