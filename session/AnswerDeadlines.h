#pragma once

#include <chrono>

// How long the program waits for the router's answer to each kind of request before it
// gives up on the router, tells the user and ends the configuration. Generous on
// purpose: a router that is merely slow must never be cut off, one that stopped
// answering must not leave the user waiting for ever. The window and kesp-cli use the
// same numbers; tests shorten them all.
struct AnswerDeadlines
{
    // A router under load (modem attaching, a status script running) still reads its
    // configuration within a few seconds.
    std::chrono::milliseconds configurationRead{15000};
    // Asked every 2 s; a few missed rounds are tolerated before the router counts as gone.
    std::chrono::milliseconds statusRead{10000};
    // A write stores the configuration in flash and restarts the affected services
    // (the modem, WiFi) before the router answers: that may take tens of seconds.
    std::chrono::milliseconds write{60000};
    // After the whole image has been handed over, the router checks it before it
    // answers; the long keep-alive announced ahead of the upload gives it this long
    // (AwaitedAnswers.cpp checks that the two agree).
    std::chrono::milliseconds firmwareResult{120000};

    // All four set to the same, shorter time, as tests and `kesp-cli --answer-timeout` do.
    static AnswerDeadlines allOf(std::chrono::milliseconds wait)
    {
        return AnswerDeadlines{wait, wait, wait, wait};
    }
};
