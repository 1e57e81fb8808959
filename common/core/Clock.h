// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One source of time for both programs, so that tests can drive a recording with a clock of
// their own instead of waiting for it.

#include <QDateTime>
#include <atomic>
#include <cstdint>

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since some fixed point; wraps never in practice (64 bits).
    virtual int64_t tickCount() const = 0;
    // The high-resolution millisecond counter used for rate measurement.
    virtual int64_t msCounter() const = 0;
    virtual QDateTime now() const = 0;
};

class SystemClock : public IClock {
public:
    SystemClock();
    int64_t tickCount() const override;
    int64_t msCounter() const override;
    QDateTime now() const override;
};

// A clock that moves only when told to. It may be read from other threads (the amplifier's
// reader stamps its frames with it) while the test moves it.
class ManualClock : public IClock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2010, 7, 5), QTime(14, 12, 54)))
        : start_(start) {}
    void advance(int64_t ms) { ms_ += ms; }
    void set(int64_t ms) { ms_ = ms; }
    int64_t tickCount() const override { return ms_; }
    int64_t msCounter() const override { return ms_; }
    QDateTime now() const override { return start_.addMSecs(ms_); }

private:
    QDateTime start_;
    std::atomic<int64_t> ms_{0};
};

// The clock in use: the system clock unless a test installed another one. Any thread may ask.
IClock& Clock();
// Installs c (not owned); nullptr returns to the system clock. Returns the clock installed before
// (nullptr for the system clock).
IClock* SetClock(IClock* c);

// Installs a clock for as long as the guard lives and then puts back the one before, also when a
// failed test assertion leaves the scope early.
class ScopedClock {
public:
    explicit ScopedClock(IClock& c) : previous_(SetClock(&c)) {}
    ~ScopedClock() { SetClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* previous_;
};
