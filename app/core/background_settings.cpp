/*
 * Stores the two background settings in the preferences store and hands them to the installed
 * BackgroundService. Each setter awaits the store write before calling the service. If the service
 * then throws, the new value stays stored. applyStored reads both values through load and applies
 * keep-running before start-at-login.
 */
#include "background_settings.h"

#include "background_service.h"
#include "preferences_store.h"

namespace dayvane {

QCoro::Task<BackgroundSettings> BackgroundSettings::load() {
    const std::shared_ptr<PreferencesStore> store = co_await PreferencesStore::instance();
    BackgroundSettings settings;
    settings.keepRemindingWhenClosed = store->getBool(kKeepRemindingKey).value_or(false);
    settings.startAtLogin = store->getBool(kStartAtLoginKey).value_or(false);
    co_return settings;
}

QCoro::Task<void> BackgroundSettings::setKeepRemindingWhenClosed(bool enabled) {
    const std::shared_ptr<PreferencesStore> store = co_await PreferencesStore::instance();
    co_await store->setBool(kKeepRemindingKey, enabled);
    // Without an installed service the value is only stored; a later applyStored hands it over.
    if (BackgroundService* service = BackgroundService::instance()) co_await service->setKeepRunningWhenClosed(enabled);
}

QCoro::Task<void> BackgroundSettings::setStartAtLogin(bool enabled) {
    const std::shared_ptr<PreferencesStore> store = co_await PreferencesStore::instance();
    co_await store->setBool(kStartAtLoginKey, enabled);
    if (BackgroundService* service = BackgroundService::instance()) co_await service->setStartAtLogin(enabled);
}

QCoro::Task<void> BackgroundSettings::applyStored() {
    const BackgroundSettings settings = co_await load();
    BackgroundService* service = BackgroundService::instance();
    // load has already run, so a missing service only skips the hand-over.
    if (!service) co_return;
    co_await service->setKeepRunningWhenClosed(settings.keepRemindingWhenClosed);
    co_await service->setStartAtLogin(settings.startAtLogin);
}

}  // namespace dayvane
