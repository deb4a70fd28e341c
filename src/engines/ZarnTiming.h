#pragma once

// The engine's delays and its runners' intervals, in seconds as the engine
// counts them; one second lasts msPerSecond milliseconds (tests shorten it).
struct ZarnTiming {
    int msPerSecond = 1000;

    static constexpr double kRetryLong = 60;    // the first nine restarts after a connection error
    static constexpr double kRetryShort = 10;   // the last two
    static constexpr double kRecheck = 5;       // an idle engine looks for the next list again
    static constexpr double kTick = 1;          // elapsed time, throttle check, runner reads
    static constexpr double kAfterFirstStart = 1;
    static constexpr double kTunnelWait = 10;   // the longest a first start waits for the tunnel

    int ms(double seconds) const { return int(seconds * msPerSecond); }
};
