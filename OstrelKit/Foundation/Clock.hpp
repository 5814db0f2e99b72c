#pragma once
#include <atomic>

#include "Foundation/Time.hpp"

namespace ostrel {

// The wall clock, as a seam: production reads the system clock, tests move a fake one.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
public:
    Instant now() const override;
    // A process-wide instance for the default wiring.
    static const SystemClock& shared();
};

// Another clock moved on (or back) by a fixed span: a test copy of the application launched "later".
class ShiftedClock final : public Clock {
public:
    ShiftedClock(const Clock& base, double shiftS) : base_(base), shiftS_(shiftS) {}
    Instant now() const override { return addSeconds(base_.now(), shiftS_); }

private:
    const Clock& base_;
    double shiftS_;
};

// A clock that only moves when told to; safe to read from any thread.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Instant start = instantFromUnixSeconds(1'767'225'600))  // 2026-01-01T00:00:00Z
        : nanos_(start.time_since_epoch().count()) {}
    Instant now() const override { return Instant(std::chrono::nanoseconds(nanos_.load())); }
    void set(Instant at) { nanos_.store(at.time_since_epoch().count()); }
    void advance(double seconds) { set(addSeconds(now(), seconds)); }

private:
    std::atomic<std::int64_t> nanos_;
};

}  // namespace ostrel
