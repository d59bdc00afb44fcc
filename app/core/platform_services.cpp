#include "notification_service.h"
#include "url_launcher.h"

namespace dayvane {

namespace {
NotificationService* notificationService = nullptr;
UrlLauncher* urlLauncher = nullptr;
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

}  // namespace dayvane
