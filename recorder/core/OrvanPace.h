// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace recorder {

// The amplifier's own pace: the pauses its protocol makes after commands and between reads, and
// how often a recording looks whether it has gone silent. With the amplifier these are real
// milliseconds. A test that talks to the simulator streaming N times faster than the amplifier (its
// setPace) runs them N times faster too, with a ScopedOrvanPace: the same exchanges and the same
// frames, in a fraction of the wait. The programs never change it.
//
// The waits for a reply are not paced (the link's reads, the ticks of a command list that is
// sent again until each reply has come): they end as soon as the reply comes, and how soon it
// can come depends on the machine the other end runs on, not on the amplifier. Nor is the length
// of a silence: it is measured on the recording's clock (Clock.h), which a test drives itself.

namespace orvan {
// How many times faster than real time the amplifier's time runs: 1 unless a test set it.
int Pace();
// Real milliseconds for ms of the amplifier's time; a positive ms never becomes 0.
int RealMs(int ms);
// A pause the amplifier needs (after a command, between two reads): sleeps the calling thread
// for ms of the amplifier's time.
void Pause(int ms);
// Sets the pace (1 or more) and returns the one before.
int SetPace(int pace);
} // namespace orvan

// Runs the amplifier's time `pace` times faster for as long as the guard lives, then puts back the
// pace before, also when a failed test assertion leaves the scope early. Set it before any reader
// of the amplifier starts.
class ScopedOrvanPace {
public:
    explicit ScopedOrvanPace(int pace) : previous_(orvan::SetPace(pace)) {}
    ~ScopedOrvanPace() { orvan::SetPace(previous_); }
    ScopedOrvanPace(const ScopedOrvanPace&) = delete;
    ScopedOrvanPace& operator=(const ScopedOrvanPace&) = delete;

private:
    int previous_;
};

} // namespace recorder
