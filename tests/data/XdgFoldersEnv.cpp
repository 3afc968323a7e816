// The data layer finds its connection files and its embedded databases through the XDG folders, which the
// program reads once per process: this binary's tests all see one set of them, in a folder of the run's own.
#include "tests/common/TestSupport.h"

namespace
{
[[maybe_unused]] const auto *const kXdg = ::testing::AddGlobalTestEnvironment(new testsupport::TXdgFolders(true));
}
