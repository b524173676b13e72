#pragma once

#include "failure/operation_failure.h"

namespace merkbox::ui {

// The three ways a handler treats a failing store or control operation. Those failures are
// OperationFailures; any other exception is a programming error and goes on to the host, and
// ProgramEnded is none, so ending the program always gets through.
//
// Continue-on-error: a failing step is skipped without a word and the handler goes on.
template <typename Step>
void attempt(Step&& step) {
    try {
        step();
    } catch (const OperationFailure&) {
        // Skipped by design: the handler carries on with its next step.
    }
}

// Continue-on-error for a conditional step: when the test itself fails, the action runs as
// though the test had held.
template <typename Test, typename Action>
void attemptIf(Test&& test, Action&& action) {
    bool holds = true;
    try {
        holds = test();
    } catch (const OperationFailure&) {
        holds = true;
    }
    if (holds) {
        attempt(action);
    }
}

// Stop-silently: the first failing operation ends the handler, without a message.
template <typename Body>
void stopSilently(Body&& body) {
    try {
        body();
    } catch (const OperationFailure&) {
        // The handler ends here; the window stays as the failed step left it.
    }
}

// Fatal is the absence of a helper: the failure propagates to the host, which reports a
// run-time error and ends the program.

}  // namespace merkbox::ui
