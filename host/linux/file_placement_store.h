// The per-user placement store on Linux: one small text file holding the four values under the
// names "windowLeft", "windowTop", "windowWidth" and "windowHeight", one "name=value" per line,
// each a signed 32-bit decimal integer.
//
// Thread: the host's UI thread. Failure: no file → kNoStore; a value that is missing or not a
// 32-bit integer → kFailed. Writes replace the file atomically; Write returns false when the
// folder or the file cannot be created.
#pragma once

#include "window_placement.h"

#include <QString>

namespace dayvane {

class FilePlacementStore : public PlacementStore {
public:
    explicit FilePlacementStore(QString path);

    // $XDG_CONFIG_HOME/dayvane/window-placement (~/.config when XDG_CONFIG_HOME is unset or not
    // absolute).
    static QString DefaultPath();

    ReadResult Read(StoredPlacement* out) override;
    bool Write(const StoredPlacement& values) override;

    const QString& path() const { return _path; }

private:
    QString _path;
};

}  // namespace dayvane
