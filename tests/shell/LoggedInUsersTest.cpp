// The check for other connections before operations that should run alone.
#include "shell/LoggedInUsers.h"
#include "shell/ScriptedDialogService.h"
#include "tests/dbsupport/DbTestEnv.h"
#include <QListWidget>
#include <gtest/gtest.h>

namespace
{

class LoggedInUsers : public DbTest
{
};

// The test's own connection must not be counted as another user. The scripted service records what
// is asked, so an empty request list shows that the check returned true without a question.
TEST_P(LoggedInUsers, TheProgramsOwnConnectionIsNoReasonToAsk)
{
    TScriptedDialogService dialogs;
    EXPECT_TRUE(CheckLoggedInUsers(Db()));
    EXPECT_TRUE(dialogs.Requests().empty());
    TfrmLoggedInUsers dialog;
    dialog.SetConnection(Db());
    EXPECT_TRUE(dialog.Users().isEmpty());
    EXPECT_EQ(dialog.windowTitle(), "Logged In Users");
}

TH_INSTANTIATE_DB_TEST(LoggedInUsers);

} // namespace
