/*
 * Finds the per-user configuration base: XDG_CONFIG_HOME when it is an absolute path, else
 * $HOME/.config, else nullopt; relative values are ignored.
 */
#include "user_config_base.h"

#include <QDir>

namespace dayvane {

std::optional<QString> userConfigBase() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home)) return QDir::cleanPath(home + QStringLiteral("/.config"));
    return std::nullopt;
}

}  // namespace dayvane
