/*
 * Holds the one installed pointer for each of the three platform services. Each install swaps the
 * pointer and returns the previous one, so the caller can put it back. The pointers are not owned.
 */
#include "background_service.h"
#include "notification_service.h"
#include "url_launcher.h"

namespace dayvane {

namespace {
// These are zero-initialised before any code runs, so instance() called before any install yields
// nullptr.
NotificationService* notificationService = nullptr;
UrlLauncher* urlLauncher = nullptr;
BackgroundService* backgroundService = nullptr;
}  // namespace

NotificationService* NotificationService::instance() { return notificationService; }

NotificationService* NotificationService::install(NotificationService* service) {
    NotificationService* previous = notificationService;
    notificationService = service;
    return previous;
}

UrlLauncher* UrlLauncher::instance() { return urlLauncher; }

UrlLauncher* UrlLauncher::install(UrlLauncher* launcher) {
    UrlLauncher* previous = urlLauncher;
    urlLauncher = launcher;
    return previous;
}

BackgroundService* BackgroundService::instance() { return backgroundService; }

BackgroundService* BackgroundService::install(BackgroundService* service) {
    BackgroundService* previous = backgroundService;
    backgroundService = service;
    return previous;
}

}  // namespace dayvane
