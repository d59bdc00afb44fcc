#include "local_zone.h"

#include <QByteArray>
#include <QFile>

#include <ctime>

namespace dayvane {

namespace {
const QString kSystemZoneFile = QStringLiteral("/etc/localtime");
}  // namespace

std::optional<QString> zoneFileForTz(const char* tz) {
    if (!tz) return kSystemZoneFile;
    QByteArray value(tz);
    if (value.startsWith(':')) value.remove(0, 1);
    // A relative name is looked up in the zone database; "" and ":" are UTC, read from no file.
    if (value.startsWith('/')) return QFile::decodeName(value);
    return std::nullopt;
}

void reloadLocalZone() {
    // tzset() reads the zone again only when glibc believes it changed: with TZ set, only when
    // TZ's text is not what it was at the last tzset(), so a zone file named in TZ is never read
    // again; with TZ unset, only when /etc/localtime's inode or modification time in whole seconds
    // changed, so a file rewritten in place within the same second is missed. A tzset() under
    // another TZ value first makes the next one, under the real value, read the file afresh. The
    // stand-in is a rule, not a file name, and differs from the real value.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    const QByteArray original = qgetenv("TZ");
    qputenv("TZ", original == "UTC0" ? QByteArray("GMT0") : QByteArray("UTC0"));
    tzset();
    if (wasSet) qputenv("TZ", original);
    else qunsetenv("TZ");
    tzset();
}

}  // namespace dayvane
