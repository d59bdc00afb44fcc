/*
 * Holds the one installed SyncAccountService in a file-level pointer; install() swaps it and hands
 * back the previous one.
 */
#include "sync_account_service.h"

namespace dayvane {

namespace {
SyncAccountService* g_service = nullptr;
}

SyncAccountService* SyncAccountService::instance() { return g_service; }

SyncAccountService* SyncAccountService::install(SyncAccountService* service) {
    SyncAccountService* previous = g_service;
    g_service = service;
    return previous;
}

}  // namespace dayvane
