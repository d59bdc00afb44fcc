// A real CalDAV server for one test: Debian's Radicale on 127.0.0.1 and a free port, with its own
// storage folder and password file in a temporary folder, one user ("alice") who may only reach
// her own collections, and (when asked for) HTTPS with a self-signed certificate made for it.
//
// The helpers act as "another client" of the same account: they make calendars, put and delete
// events, and list what the server really serves (over HTTP, never from its files), so a test
// compares the server's side with Dayvane's.
//
// Owner: the test. The server is a child process, ended (SIGTERM, then SIGKILL) in the destructor
// and by the kernel if the test dies first.
// Thread: the test's main thread with a QCoreApplication; the helpers wait on a nested event loop,
// so coroutines awaiting on that thread keep running meanwhile.
// Failure: the constructor, start(), makeCalendar() and listEvents() throw std::runtime_error
// (with the server's log for start-up failures); putEvent()/deleteEvent()/send() return what the
// server answered.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace dayvane {

namespace test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One HTTP exchange as the helpers saw it.
struct HttpResult {
    int status = 0;  // 0: no HTTP answer (refused, timed out, TLS failed)
    QByteArray body;
    HttpHeaders headers;  // the answer's, for example ETag
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QList<QSslError> sslErrors;
};

class RadicaleServer {
public:
    struct Options {
        // HTTPS with a self-signed certificate for 127.0.0.1 and localhost, made for this server.
        // Only the helpers here trust it; every other client must refuse it.
        bool tls = false;
    };

    explicit RadicaleServer(Options options);
    RadicaleServer() : RadicaleServer(Options{}) {}
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // "http://127.0.0.1:PORT/" (https with tls); the same after stop() and start().
    QUrl baseUrl() const;
    QString user() const { return QStringLiteral("alice"); }
    QString password() const { return QStringLiteral("s3cret word"); }

    // Sends MKCALENDAR for /alice/<name>/ (display name `name`, components VEVENT only) and returns
    // the collection's URL, ending in "/". Throws unless the server answers 201.
    QUrl makeCalendar(const QString& name);
    // Every object in `calendar` as (href as the server gives it, body of a GET), sorted by href:
    // one PROPFIND (Depth: 1), then one GET per object, all at once. Throws when any fails.
    QList<QPair<QString, QByteArray>> listEvents(const QUrl& calendar);
    // Unconditional PUT (text/calendar) and DELETE of <calendar><name>, as another client would
    // do them; the HTTP status, 0 when no answer came.
    int putEvent(const QUrl& calendar, const QString& name, const QByteArray& ics);
    int deleteEvent(const QUrl& calendar, const QString& name);
    QUrl eventUrl(const QUrl& calendar, const QString& name) const;

    // Any request, authenticated as user() with `password` (the right one when none is given).
    HttpResult send(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
                    const HttpHeaders& headers = {}, std::optional<QString> password = std::nullopt);

    // Ends the server (clients then get "connection refused"); start() runs it again on the same
    // port with the same storage and waits until it answers.
    void stop();
    void start();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    // Requests the server has answered so far (the lines "... response status for ..." of its
    // log), the helpers' own included: take the difference around what a test measures.
    int requestCount() const;
    QString logPath() const;
    QString storageFolder() const;
    // The self-signed certificate in PEM (tls only), for a test that makes a client trust it.
    QString certificatePath() const;

private:
    QList<HttpResult> exchange(const QList<QPair<QByteArray, QUrl>>& requests, const QByteArray& body,
                               const HttpHeaders& headers, const QString& password);
    void launch();
    void makeCertificate();

    Options options_;
    QTemporaryDir root_;
    QProcess process_;
    quint16 port_ = 0;
    QSslConfiguration ssl_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace test

}  // namespace dayvane
