// Controls and observations of the test engine, a stand-in for the UI engine library that lets
// the Win32 host be exercised without the real engine. It implements dayvane/engine.h with a plain
// Win32 child window that renders a frame into its own bitmap whenever a redraw is forced or the
// view is resized, paints that bitmap, and reports the frame through the next-frame callback.
//
// It writes one line per observable step to standard output ("test engine: first frame", ...), so
// tests that start the host as a separate process can follow it. Environment variables steer it:
//   DAYVANE_TEST_ENGINE_NO_VIEW=1                   DayvaneViewControllerCreate yields no controller
//   DAYVANE_TEST_ENGINE_CLOSE_AFTER_FIRST_FRAME=1   closes the top-level window after the first frame
// In-process tests use the functions below. Thread: the host's UI thread. One engine at a time.
#pragma once

#include <stdint.h>

#include "dayvane/engine.h"

#ifdef __cplusplus
extern "C" {
#endif

// Clears counters, logs and the handled message; view creation succeeds again.
DAYVANE_ENGINE_EXPORT void DayvaneTestEngineReset(void);
DAYVANE_ENGINE_EXPORT void DayvaneTestEngineSetFailViewCreation(int fail);
// The engine reports `message` handled, with `result`, whenever it is offered (0: none).
DAYVANE_ENGINE_EXPORT void DayvaneTestEngineSetHandledMessage(uint32_t message, intptr_t result);

DAYVANE_ENGINE_EXPORT int DayvaneTestEngineFramesRendered(void);
DAYVANE_ENGINE_EXPORT int DayvaneTestEngineLiveViewControllers(void);
DAYVANE_ENGINE_EXPORT int DayvaneTestEngineFontReloads(void);
DAYVANE_ENGINE_EXPORT int DayvaneTestEngineMessagesOffered(uint32_t message);
// Comma-separated, in order: plugin names whose registrars were requested, channels given a
// handler, and the arguments of the last created engine.
DAYVANE_ENGINE_EXPORT const char* DayvaneTestEngineRegistrarsRequested(void);
DAYVANE_ENGINE_EXPORT const char* DayvaneTestEngineChannelsHandled(void);
DAYVANE_ENGINE_EXPORT const char* DayvaneTestEngineArguments(void);

// Sends a message as the app would. `on_reply` is called once with the plugin's answer (now or
// later on the UI thread); a channel without a handler answers "no handler for channel".
typedef void (*DayvaneTestEngineReplyCallback)(void* user_data, int success, const char* payload);
DAYVANE_ENGINE_EXPORT void DayvaneTestEngineSendMessage(DayvaneEngineRef engine, const char* channel,
                                                        const char* method, const char* arguments_json,
                                                        DayvaneTestEngineReplyCallback on_reply, void* user_data);

#ifdef __cplusplus
}
#endif
