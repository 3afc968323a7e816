// The undo guards that stand in for catch-undo-rethrow: when each runs, also while another exception unwinds.
#include "util/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

struct TCounts {
    int Exit = 0;
    int Fail = 0;
};

void Guarded(TCounts &counts, bool fail)
{
    const TScopeExit exit([&] { ++counts.Exit; });
    const TScopeFail undo([&] { ++counts.Fail; });
    if (fail)
        throw std::runtime_error("failed");
}

// A guard that a destructor sets up while an exception unwinds past it, and leaves normally.
struct TCleanUpDuringUnwind {
    TCounts &Counts;
    ~TCleanUpDuringUnwind() { Guarded(Counts, false); }
};

TEST(ScopeGuard, ExitRunsAlwaysAndFailOnlyWhenTheBlockIsLeftByAnException)
{
    TCounts counts;
    Guarded(counts, false);
    EXPECT_EQ(counts.Exit, 1);
    EXPECT_EQ(counts.Fail, 0);
    EXPECT_THROW(Guarded(counts, true), std::runtime_error);
    EXPECT_EQ(counts.Exit, 2);
    EXPECT_EQ(counts.Fail, 1);

    // Inside a handler and inside a destructor run by unwinding, a block that ends normally undoes nothing.
    TCounts nested;
    try {
        const TCleanUpDuringUnwind cleanUp{nested};
        throw std::runtime_error("outer");
    } catch (const std::runtime_error &) {
        Guarded(nested, false);
        EXPECT_THROW(Guarded(nested, true), std::runtime_error);
    }
    EXPECT_EQ(nested.Exit, 3);
    EXPECT_EQ(nested.Fail, 1);
}

} // namespace
