/*
 * Speaks CalDAV over HTTP. CalDavClient sends requests with a prebuilt Basic authorization header
 * and follows redirects itself. It turns certificate failures, transport failures and 401 into
 * SyncError, while xmlRequest adds XML headers and accepts 207. The dav helpers read a body into
 * an Element tree, and a multistatus into one Response per href, holding the properties of its
 * successful propstats keyed "ns|name".
 */
#include "caldav_client.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <vector>

namespace dayvane {

namespace dav {

// A linear search by exact namespace and local name; all() collects every match in document order.
const Element* Element::child(const char* ns, const char* name) const {
    for (const Element& c : children)
        if (c.name == QLatin1String(name) && c.ns == QLatin1String(ns)) return &c;
    return nullptr;
}

QList<const Element*> Element::all(const char* ns, const char* name) const {
    QList<const Element*> found;
    for (const Element& c : children)
        if (c.name == QLatin1String(name) && c.ns == QLatin1String(ns)) found.append(&c);
    return found;
}

Element parseXml(const QByteArray& body) {
    QXmlStreamReader reader(body);
    Element root;
    // Only the last child of each open element can itself be open, so appending to a parent never
    // moves an element on this path and the stored pointers stay valid.
    std::vector<Element*> open;  // the path from the root to the element being read
    bool haveRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // Attributes are keyed by local name, so a later attribute with the same local name in
            // another namespace overwrites the earlier one.
            Element element{reader.namespaceUri().toString(), reader.name().toString(), {}, {}, {}};
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element.attributes[attribute.name().toString()] = attribute.value().toString();
            if (open.empty()) {
                // A second top-level start element ends the loop.
                if (haveRoot) break;
                root = std::move(element);
                haveRoot = true;
                open.push_back(&root);
            } else {
                open.back()->children.append(std::move(element));
                open.push_back(&open.back()->children.last());
            }
        } else if (reader.isEndElement()) {
            if (!open.empty()) open.pop_back();
        } else if ((reader.isCharacters() || reader.isCDATA()) && !open.empty()) {
            // Text and CDATA pieces are joined into the open element's text, whitespace included;
            // callers trim where they need to.
            open.back()->text += reader.text();
        }
    }
    if (reader.hasError() || !haveRoot)
        throw SyncError(SyncError::Kind::ServerError, QStringLiteral("The server's answer could not be read"),
                        reader.errorString());
    return root;
}

const Element* Response::property(const char* ns, const char* name) const {
    // The key has the form "ns|name", for example "DAV:|getetag".
    const auto it = found.find(QLatin1String(ns) + QLatin1Char('|') + QLatin1String(name));
    return it == found.end() ? nullptr : &it->second;
}

namespace {

int statusOf(const QString& line) {
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    // "HTTP/1.1 404 Not Found" splits into four parts and gives 404; fewer than two parts, or a
    // non-numeric second part, gives 0.
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

}  // namespace

Multistatus parseMultistatus(const QByteArray& body, const QUrl& base) {
    const Element root = parseXml(body);
    if (root.ns != QLatin1String(kDav) || root.name != QLatin1String("multistatus"))
        throw SyncError(SyncError::Kind::ServerError, QStringLiteral("The server's answer could not be read"),
                        QStringLiteral("expected a multistatus, got %1").arg(root.name));
    Multistatus result;
    if (const Element* token = root.child(kDav, "sync-token")) result.syncToken = token->text.trimmed();
    for (const Element* r : root.all(kDav, "response")) {
        const Element* href = r->child(kDav, "href");
        if (!href) continue;
        Response response;
        response.path = base.resolved(QUrl(href->text.trimmed())).path(QUrl::FullyDecoded);
        if (const Element* status = r->child(kDav, "status")) response.status = statusOf(status->text);
        for (const Element* propstat : r->all(kDav, "propstat")) {
            const Element* status = propstat->child(kDav, "status");
            const Element* prop = propstat->child(kDav, "prop");
            // A propstat without prop, or with a status outside 2xx, adds nothing, while one
            // without a status counts as successful. A later propstat overwrites an earlier one's
            // property with the same key.
            if (!prop || (status && statusOf(status->text) / 100 != 2)) continue;
            for (const Element& p : prop->children) response.found[p.ns + QLatin1Char('|') + p.name] = p;
        }
        result.responses.append(std::move(response));
    }
    return result;
}

// Qt's HTML escaping turns <, >, & and " into entities, which covers XML text and double-quoted
// attributes.
QString escapeXml(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace dav

namespace {

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

[[noreturn]] void unreachable(const QString& detail) {
    throw SyncError(SyncError::Kind::Unreachable, QStringLiteral("Could not reach the server"), detail);
}

}  // namespace

// The header value is built once: "Basic " followed by the Base64 of the UTF-8 "user:password".
CalDavClient::CalDavClient(QNetworkAccessManager& network, QString user, QString password)
    : _network(network),
      _authorization("Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64()) {}

void CalDavClient::checkAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw SyncError(SyncError::Kind::InsecureAddress,
                        QStringLiteral("The server address must start with https://"));
    if (scheme == QLatin1String("http") && !isLoopback(url))
        throw SyncError(SyncError::Kind::InsecureAddress,
                        QStringLiteral("Plain http:// is only allowed for this computer's own addresses; use https://"));
}

QCoro::Task<HttpReply> CalDavClient::send(QByteArray method, QUrl url, QByteArray body,
                                          QList<std::pair<QByteArray, QByteArray>> headers) {
    // The first address is checked here; each redirect target is checked below for a drop from
    // https.
    checkAddress(url);
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(url);
        // Manual redirects let the loop see each 3xx, count it and check its scheme before
        // following it; AlwaysNetwork bypasses Qt's cache.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setTransferTimeout(kTimeoutMs);
        request.setRawHeader("Authorization", _authorization);
        request.setRawHeader("User-Agent", "Dayvane");
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        // Counts every request sent, redirects included.
        ++_requests;
        std::unique_ptr<QNetworkReply> reply(_network.sendCustomRequest(request, method, body));
        bool certificateFailed = false;
        QString certificateText;
        // Qt aborts the connection on certificate errors unless they are ignored, and nothing here
        // ignores them; the handler only records that an error came and the first error's text.
        QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(), [&](const QList<QSslError>& errors) {
            certificateFailed = true;
            if (!errors.isEmpty()) certificateText = errors.first().errorString();
        });
        // A reply that has already finished would not emit finished again, so it is awaited only
        // while it is still running.
        if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);

        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (certificateFailed || reply->error() == QNetworkReply::SslHandshakeFailedError)
            throw SyncError(SyncError::Kind::CertificateRejected,
                            QStringLiteral("The server's certificate could not be verified"),
                            certificateText.isEmpty() ? reply->errorString() : certificateText);
        // No HTTP status means no answer came at all, for example no connection or a timeout, and
        // this is reported as Unreachable.
        if (!statusAttribute.isValid()) unreachable(reply->errorString());
        const int status = statusAttribute.toInt();
        if (status == 401)
            throw SyncError(SyncError::Kind::PasswordRefused, QStringLiteral("The server refused the password"));
        // 304 is not treated as a redirect and is returned to the caller like any other status.
        if (status >= 300 && status < 400 && status != 304) {
            const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            // redirects counts the ones already followed, so five are followed and the sixth 3xx
            // throws.
            if (location.isEmpty() || redirects >= 5)
                throw SyncError(SyncError::Kind::ServerError, QStringLiteral("The server sent the request elsewhere too often"));
            // A relative Location resolves against the current address.
            const QUrl next = url.resolved(location);
            if (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))
                throw SyncError(SyncError::Kind::InsecureAddress,
                                QStringLiteral("The server redirected from https:// to an unencrypted address"));
            url = next;
            continue;
        }
        HttpReply result;
        result.status = status;
        result.body = reply->readAll();
        result.etag = reply->rawHeader("ETag");
        result.url = url;
        co_return result;
    }
}

QCoro::Task<HttpReply> CalDavClient::xmlRequest(QByteArray method, QUrl url, QByteArray depth, QString body,
                                                QList<int> accepted) {
    QList<std::pair<QByteArray, QByteArray>> headers{std::pair<QByteArray, QByteArray>("Content-Type", "application/xml; charset=utf-8")};
    if (!depth.isEmpty()) headers.append(std::pair<QByteArray, QByteArray>("Depth", depth));
    HttpReply reply = co_await send(std::move(method), std::move(url), body.toUtf8(), std::move(headers));
    // 207 always passes; for example, with accepted {404} a 404 is returned, while a 500 throws
    // with "HTTP 500" in its text.
    if (reply.status != 207 && !accepted.contains(reply.status))
        throw SyncError(SyncError::Kind::ServerError,
                        QStringLiteral("The server answered with an error (HTTP %1)").arg(reply.status));
    co_return reply;
}

}  // namespace dayvane
