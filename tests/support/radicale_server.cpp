/*
 * Runs Radicale as a child process under a temporary root that holds a plain password file and,
 * with tls, a self-signed certificate, and talks to it over HTTP through one network access
 * manager. The constructor prepares the root, then picks a free port and calls launch() up to
 * three times. launch() builds the command line, starts the server with its output appended to the
 * log, and waits until the port accepts a connection or the process exits. Every request helper
 * goes through exchange(), which sends a batch of requests at once and waits on a nested event
 * loop. listEvents() pairs a PROPFIND, read by memberHrefs(), with a batch of GETs.
 */
#include "radicale_server.h"

#include "child_process.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <stdexcept>

namespace dayvane {

namespace test {

namespace {

// Limits the wait for the port in launch() and gives the seconds in its failure message (20 s).
constexpr int kStartTimeoutMs = 20000;
// Qt's per-request transfer timeout; exchange() arms its own abort timer 5 s later, so Qt's
// timeout ends a stalled reply first.
constexpr int kRequestTimeoutMs = 60000;

// The constructor's retry loop catches exactly this exception type, so launch() failures raised
// here can be retried.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

QByteArray fileTail(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Keeps only the last 4000 bytes, so a long log does not swamp the failure message; an
    // unreadable log gives an empty tail.
    return file.readAll().right(4000);
}

// A port nobody listens on now. Another process may take it before Radicale does; launch() then
// sees the server exit and the constructor tries another one.
quint16 freePort() {
    // Port 0 lets the system choose; the probe stops listening when it goes out of scope, which
    // frees the port for Radicale.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) fail(QStringLiteral("no free port: ") + probe.errorString());
    return probe.serverPort();
}

bool answers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A TCP connection within 1 s counts as answering; no HTTP request is sent and no TLS
    // handshake is made.
    return socket.waitForConnected(1000);
}

// The hrefs of the non-collection members in a PROPFIND multistatus.
QStringList memberHrefs(const QByteArray& multistatus) {
    const QString dav = QStringLiteral("DAV:");
    QStringList hrefs;
    QXmlStreamReader xml(multistatus);
    QString href;
    bool collection = false;
    // Per response, only the first DAV href is kept, and the collection flag marks a resourcetype
    // containing <collection/>. In a Depth 1 answer for a calendar with two events, the calendar's
    // own response is a collection and is skipped, which leaves two hrefs. Elements are matched by
    // namespace, not prefix.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.namespaceUri() == dav) {
            if (xml.name() == QLatin1String("response")) {
                href.clear();
                collection = false;
            } else if (xml.name() == QLatin1String("href") && href.isEmpty()) {
                href = xml.readElementText().trimmed();
            } else if (xml.name() == QLatin1String("collection")) {
                collection = true;
            }
        } else if (xml.isEndElement() && xml.namespaceUri() == dav && xml.name() == QLatin1String("response")) {
            if (!collection && !href.isEmpty()) hrefs.append(href);
        }
    }
    // A parse error throws, so a truncated answer is never taken for a shorter list.
    if (xml.hasError()) fail(QStringLiteral("unreadable PROPFIND answer: ") + xml.errorString());
    return hrefs;
}

}  // namespace

// Order matters: the password file and certificate must exist before launch() passes their paths.
// The users line is "alice:s3cret word", which matches the plain htpasswd encryption chosen in
// launch().
RadicaleServer::RadicaleServer(Options options)
    : options_(options), root_(QDir::tempPath() + QStringLiteral("/dayvane-radicale-XXXXXX")) {
    if (!root_.isValid()) fail(QStringLiteral("cannot create a temporary folder"));
    QDir().mkpath(root_.filePath(QStringLiteral("home")));
    QFile users(root_.filePath(QStringLiteral("users")));
    if (!users.open(QIODevice::WriteOnly) || users.write((user() + QLatin1Char(':') + password() + QLatin1Char('\n')).toUtf8()) < 0)
        fail(QStringLiteral("cannot write the password file"));
    users.close();
    // The certificate is made only once, so relaunches and restarts keep the certificate that
    // clients may already trust.
    if (options_.tls) makeCertificate();

    network_ = std::make_unique<QNetworkAccessManager>();
    // Without NoProxy, a proxy from the environment could take requests meant for 127.0.0.1.
    network_->setProxy(QNetworkProxy::NoProxy);

    // Each attempt takes a new port. launch() stops the child before throwing, so no attempt
    // leaves a process behind; the third failure is rethrown with its log tail.
    for (int attempt = 1;; ++attempt) {
        port_ = freePort();
        try {
            launch();
            return;
        } catch (const std::runtime_error&) {
            if (attempt == 3) throw;
        }
    }
}

RadicaleServer::~RadicaleServer() {
    // The network manager is released before the child is stopped.
    network_.reset();
    stopChild(process_);
}

QUrl RadicaleServer::baseUrl() const {
    // Built from port_, which start() reuses, so the URL stays the same across stop() and start().
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(options_.tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port_));
}

QString RadicaleServer::logPath() const { return root_.filePath(QStringLiteral("radicale.log")); }
QString RadicaleServer::storageFolder() const { return root_.filePath(QStringLiteral("storage")); }
QString RadicaleServer::certificatePath() const {
    // Empty without tls; makeCertificate() and launch() use it only when tls is set.
    return options_.tls ? root_.filePath(QStringLiteral("cert.pem")) : QString();
}

// -nodes writes the key unencrypted so Radicale can load it without a passphrase. ssl_ is the
// default configuration with this certificate added as a CA, and only requests given ssl_ trust
// it.
void RadicaleServer::makeCertificate() {
    // The subjectAltName lets a client that trusts this certificate verify it for 127.0.0.1.
    const ToolResult made = runTool(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
         QStringLiteral("-keyout"), root_.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
         certificatePath()},
        QProcessEnvironment::systemEnvironment());
    if (made.exitCode != 0) fail(QStringLiteral("openssl could not make a certificate: ") + QString::fromLocal8Bit(made.errors));
    // Reading the PEM back checks that openssl produced a certificate Qt can parse.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificatePath());
    if (certificates.isEmpty()) fail(QStringLiteral("the certificate made by openssl cannot be read"));
    ssl_ = QSslConfiguration::defaultConfiguration();
    ssl_.addCaCertificates(certificates);
}

void RadicaleServer::start() {
    // A running server is left alone; otherwise it is launched on the same port_ and storage
    // folder.
    if (isRunning()) return;
    launch();
}

void RadicaleServer::launch() {
    QStringList arguments{
        QStringLiteral("-m"), QStringLiteral("radicale"),
        // No configuration file: neither /etc/radicale/config nor the user's.
        QStringLiteral("--config="),
        QStringLiteral("--server-hosts=127.0.0.1:%1").arg(port_),
        QStringLiteral("--storage-filesystem-folder=") + storageFolder(),
        QStringLiteral("--auth-type=htpasswd"),
        QStringLiteral("--auth-htpasswd-filename=") + root_.filePath(QStringLiteral("users")),
        QStringLiteral("--auth-htpasswd-encryption=plain"),
        QStringLiteral("--auth-delay=0"),
        QStringLiteral("--rights-type=owner_only"),
        // One line per request into the log file (requestCount()), nothing on the test's output.
        QStringLiteral("--logging-level=info"),
    };
    // Key and certificate come from the files made by makeCertificate().
    if (options_.tls) {
        arguments << QStringLiteral("--server-ssl=True")
                  << QStringLiteral("--server-certificate=") + certificatePath()
                  << QStringLiteral("--server-key=") + root_.filePath(QStringLiteral("key.pem"));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing of the server lands in a test's sandbox.
    environment.insert(QStringLiteral("HOME"), root_.filePath(QStringLiteral("home")));
    // Keeps Python from writing bytecode caches next to the modules.
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the log across stop() and start(), so requestCount() keeps counting over
    // restarts.
    process_.setStandardOutputFile(logPath(), QIODevice::Append);
    process_.setWorkingDirectory(root_.path());
    // Debian's interpreter: the machine's default python3 may be a build without Debian's modules.
    startChild(process_, QStringLiteral("/usr/bin/python3"), arguments, environment);

    // qWaitFor keeps processing events while it polls. The wait ends early if the process exits
    // (for example, when the port was taken), and the check below tells an exit from a timeout.
    const bool up = QTest::qWaitFor([&] { return !isRunning() || answers(port_); }, kStartTimeoutMs);
    if (!up || !isRunning()) {
        stopChild(process_);
        fail(QStringLiteral("Radicale did not answer on port %1 within %2 s; its log:\n%3")
                 .arg(port_)
                 .arg(kStartTimeoutMs / 1000)
                 .arg(QString::fromUtf8(fileTail(logPath()))));
    }
}

void RadicaleServer::stop() {
    // After this, isRunning() is false, and start() will launch again.
    stopChild(process_);
    // Kept-alive connections to the ended server would make the next request fail once more.
    network_->clearConnectionCache();
}

int RadicaleServer::requestCount() const {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return 0;
    int count = 0;
    const QByteArray text = log.readAll();
    // Counts occurrences of the phrase; ++at moves past each hit so it is not counted twice. A
    // missing log gives 0.
    for (qsizetype at = 0; (at = text.indexOf(" response status for ", at)) >= 0; ++at) ++count;
    return count;
}

QUrl RadicaleServer::eventUrl(const QUrl& calendar, const QString& name) const {
    // The whole name is percent-encoded, "/" included, so it resolves as one segment inside the
    // calendar. For .../alice/work/ and "a b.ics", the result is .../alice/work/a%20b.ics. A
    // calendar URL without a trailing "/" would have its last segment replaced.
    return calendar.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(name))));
}

// Every request gets the same body, headers and Basic credentials. results is sized up front so
// each reply writes its own index. The lambdas capture locals by reference, which holds because
// loop.exec() returns only after the last reply finishes.
QList<HttpResult> RadicaleServer::exchange(const QList<QPair<QByteArray, QUrl>>& requests, const QByteArray& body,
                                           const HttpHeaders& headers, const QString& password) {
    const QByteArray authorization =
        "Basic " + (user() + QLatin1Char(':') + password).toUtf8().toBase64();
    QList<HttpResult> results(requests.size());
    QList<QNetworkReply*> replies;
    QEventLoop loop;
    int open = int(requests.size());
    for (int i = 0; i < requests.size(); ++i) {
        QNetworkRequest request(requests[i].second);
        request.setRawHeader("Authorization", authorization);
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        request.setTransferTimeout(kRequestTimeoutMs);
        if (options_.tls) request.setSslConfiguration(ssl_);
        QNetworkReply* reply = network_->sendCustomRequest(request, requests[i].first, body);
        replies.append(reply);
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [&results, i](const QList<QSslError>& errors) { results[i].sslErrors = errors; });
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, i, reply] {
            HttpResult& result = results[i];
            // With no HTTP answer the attribute is invalid, and toInt() gives 0.
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.body = reply->readAll();
            result.headers = reply->rawHeaderPairs();
            result.error = reply->error();
            result.errorText = reply->errorString();
            if (--open == 0) loop.quit();
        });
    }
    // An empty batch skips the loop, which would otherwise wait with nothing to quit it;
    // listEvents() on an empty calendar relies on this.
    if (open > 0) {
        // Aborting a reply makes it finish, so open reaches zero and the loop quits even when Qt's
        // timeout did not fire.
        QTimer::singleShot(kRequestTimeoutMs + 5000, &loop, [&] {
            for (QNetworkReply* reply : replies) {
                if (reply->isRunning()) reply->abort();
            }
        });
        loop.exec();
    }
    // The replies are deleted only after the finished handlers have copied everything into
    // results.
    qDeleteAll(replies);
    return results;
}

HttpResult RadicaleServer::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                const HttpHeaders& headers, std::optional<QString> password) {
    // A one-request exchange; a missing password falls back to the right one.
    return exchange({{verb, url}}, body, headers, password.value_or(this->password())).first();
}

QUrl RadicaleServer::makeCalendar(const QString& name) {
    // The trailing "/" makes eventUrl() resolve names inside the new collection. The display name
    // is HTML-escaped so that it cannot break the XML body.
    const QUrl url = baseUrl().resolved(QUrl(user() + QLatin1Char('/') +
                                             QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('/')));
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">\n"
        " <D:set><D:prop>\n"
        "  <D:displayname>" + name.toHtmlEscaped().toUtf8() + "</D:displayname>\n"
        "  <C:supported-calendar-component-set><C:comp name=\"VEVENT\"/></C:supported-calendar-component-set>\n"
        " </D:prop></D:set>\n"
        "</C:mkcalendar>\n";
    const HttpResult result = send("MKCALENDAR", url, body, {{"Content-Type", "application/xml; charset=utf-8"}});
    if (result.status != 201) {
        fail(QStringLiteral("MKCALENDAR %1 answered %2 (%3): %4")
                 .arg(url.toString())
                 .arg(result.status)
                 .arg(result.errorText, QString::fromUtf8(result.body)));
    }
    return url;
}

QList<QPair<QString, QByteArray>> RadicaleServer::listEvents(const QUrl& calendar) {
    const QByteArray propfind =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/></D:prop></D:propfind>\n";
    // resourcetype is asked for so memberHrefs() can drop the collection itself; Depth 1 limits
    // the answer to direct members.
    const HttpResult listing = send("PROPFIND", calendar, propfind,
                                    {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}});
    if (listing.status != 207) {
        fail(QStringLiteral("PROPFIND %1 answered %2 (%3)").arg(calendar.toString()).arg(listing.status).arg(listing.errorText));
    }
    QStringList hrefs = memberHrefs(listing.body);
    // Sorting gives a stable order, and results from exchange() share indices with hrefs.
    std::sort(hrefs.begin(), hrefs.end());
    QList<QPair<QByteArray, QUrl>> gets;
    // The server gives paths; resolving them against the calendar keeps its scheme, host and port.
    for (const QString& href : hrefs) gets.append({"GET", calendar.resolved(QUrl(href))});
    const QList<HttpResult> bodies = exchange(gets, {}, {}, password());
    QList<QPair<QString, QByteArray>> events;
    for (int i = 0; i < hrefs.size(); ++i) {
        if (bodies[i].status != 200) {
            fail(QStringLiteral("GET %1 answered %2 (%3)").arg(hrefs[i]).arg(bodies[i].status).arg(bodies[i].errorText));
        }
        events.append({hrefs[i], bodies[i].body});
    }
    return events;
}

int RadicaleServer::putEvent(const QUrl& calendar, const QString& name, const QByteArray& ics) {
    // No If-Match or If-None-Match header, so the PUT overwrites or creates regardless of what the
    // server holds.
    return send("PUT", eventUrl(calendar, name), ics, {{"Content-Type", "text/calendar; charset=utf-8"}}).status;
}

int RadicaleServer::deleteEvent(const QUrl& calendar, const QString& name) {
    return send("DELETE", eventUrl(calendar, name)).status;
}

}  // namespace test

}  // namespace dayvane
