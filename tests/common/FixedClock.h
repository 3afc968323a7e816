#pragma once
// Fixes Now, Date and Time for as long as it lives, so a test that needs "today" gives the same result at any
// hour, midnight included.
#include "util/DateTime.h"

class TFixedClock
{
public:
    explicit TFixedClock(TDateTime now = EncodeDateTime(2025, 3, 14, 10, 30, 0, 0)) : fNow(now) { SetNowOverride(now); }
    ~TFixedClock() { SetNowOverride(std::nullopt); }
    TFixedClock(const TFixedClock &) = delete;
    TFixedClock &operator=(const TFixedClock &) = delete;
    TDateTime Now() const { return fNow; }

private:
    TDateTime fNow;
};
