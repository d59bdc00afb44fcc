// The HTTP side of CalDAV: requests with the account's credentials, the server's answers as
// status, headers and body, and WebDAV multistatus bodies as a small element tree.
//
// Safety: only https, or plain http to this computer's own addresses (the credentials travel in
// every request); certificates are checked against the system's store and a failure is refused,
// never ignored; redirects are followed by hand (at most 5, never from https to http, never to
// another host's plain http). Neither the password nor the Authorization header is ever written
// anywhere.
// Thread: the thread that owns the QNetworkAccessManager; awaits its replies.
// Failure: SyncError: Unreachable (no connection, a timeout), PasswordRefused (401),
// CertificateRejected, InsecureAddress, ServerError (5xx and other unexpected statuses where the
// caller asks for it).
#pragma once

#include "sync_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <utility>

class QNetworkAccessManager;

namespace dayvane {

namespace dav {

inline constexpr const char* kDav = "DAV:";
inline constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
inline constexpr const char* kCalendarServer = "http://calendarserver.org/ns/";

// One XML element with its namespace, its own text and its children, in document order.
struct Element {
    QString ns;
    QString name;
    QString text;
    QList<Element> children;
    std::map<QString, QString> attributes;  // by local name

    // The first child with this namespace and name, or null.
    const Element* child(const char* ns, const char* name) const;
    QList<const Element*> all(const char* ns, const char* name) const;
};

// Parses an XML body; throws SyncError(ServerError) when it is not well-formed.
Element parseXml(const QByteArray& body);

// One <response> of a multistatus: its href (the path, percent-decoded), its own status (for
// members that are gone), and the properties of its propstat with status 200.
struct Response {
    QString path;
    int status = 0;                     // the response-level status, 0 when absent
    std::map<QString, Element> found;   // "ns|name" -> property element
    const Element* property(const char* ns, const char* name) const;
};

struct Multistatus {
    QList<Response> responses;
    QString syncToken;
};
Multistatus parseMultistatus(const QByteArray& body, const QUrl& base);

QString escapeXml(const QString& text);

}  // namespace dav

struct HttpReply {
    int status = 0;
    QByteArray body;
    QByteArray etag;      // the ETag header, as sent
    QUrl url;             // the address that answered (after redirects)
};

class CalDavClient {
public:
    CalDavClient(QNetworkAccessManager& network, QString user, QString password);

    // Throws SyncError(InsecureAddress) for an address that is neither https nor plain http to
    // this computer's own addresses, and for anything that is not http(s).
    static void checkAddress(const QUrl& url);

    // Sends one request and returns any HTTP status the server gives (the caller decides), except
    // 401 (PasswordRefused) and transport failures, which throw.
    QCoro::Task<HttpReply> send(QByteArray method, QUrl url, QByteArray body = {},
                                QList<std::pair<QByteArray, QByteArray>> headers = {});

    // PROPFIND/REPORT with an XML body; a status other than 207 throws ServerError, except the
    // ones listed in `accepted`, which are returned as they are.
    QCoro::Task<HttpReply> xmlRequest(QByteArray method, QUrl url, QByteArray depth, QString body,
                                      QList<int> accepted = {});

    int requests() const { return _requests; }

    static constexpr int kTimeoutMs = 120'000;

private:
    QNetworkAccessManager& _network;
    QByteArray _authorization;
    int _requests = 0;
};

}  // namespace dayvane
