// The sync in the running program: one SyncRunner (its own thread) and one SyncScheduler for the
// process, the settings dialog's account service over them, and what follows each sync.
//
//  - prepareSync: before the first database operation. Installs the sync's row move follower and
//    the local change listener (a user's change asks for a sync 2 s later).
//  - startSyncAfterFirstFrame: once `root` has painted its first frame (or, for a window that is
//    not shown, a few seconds after the hand-over), reads the account and the outcome of the last
//    sync and starts the scheduler; a wake from sleep (ReminderRefresher) asks for a sync.
//  - After each sync: the reminders of the appointments that arrived are armed (setAlarm) when
//    they are due within 48 hours (else any timer they had is dropped) and those of the removed
//    ones cancelled, the home page is rebuilt, and each conflict copy is
//    told in a desktop notification (at most three, then how many more).
//  - stopSync: when the engine stops; a sync still running ends at its next step.
//
// Thread: the UI thread. Failure: a sync's error becomes the scheduler's state; errors after it
// (arming a reminder, a notification) go to reportUncaughtError.
#pragma once

#include "sync_scheduler.h"

#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace dayvane {

class DayvaneApp;

void prepareSync();
void startSyncAfterFirstFrame(QPointer<DayvaneApp> root);
void stopSync();

// Arms and cancels the reminders of `report`, rebuilds `root`'s home page and tells the user of
// conflict copies.
QCoro::Task<void> applySyncReport(SyncReport report, QPointer<DayvaneApp> root);

// The notification texts for the conflict copies: one per copy, "Changed on both sides: kept both
// versions of “<text>”", at most three, then "and N more".
QStringList conflictNoticeTexts(const QStringList& copies);

}  // namespace dayvane
