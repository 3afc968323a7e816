// The net under the program's entry points: a failure that reaches it is shown with its reason and the program goes
// on; the silent stop is shown to nobody; once the program is ending, nothing is shown.
#include "shell/Application.h"
#include "shell/ScriptedDialogService.h"
#include "tests/common/TestSupport.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

struct TCase {
    const char *Name;
    std::function<void()> Step;
    bool Ending;
    QStringList Shown; // the texts of the messages shown, in order
};

class FailureNet : public ::testing::TestWithParam<TCase>
{
protected:
    void TearDown() override { SetProgramEnding(false); }
};

TEST_P(FailureNet, AFailureIsShownWithItsReasonOrOnlyLogged)
{
    const TCase &c = GetParam();
    TScriptedDialogService dialogs;
    for (int i = 0; i < c.Shown.size(); ++i)
        dialogs.AnswerMessage(mrOK);
    SetProgramEnding(c.Ending);
    std::string printed;
    bool done = true;
    {
        testsupport::TStderrCapture terminal;
        done = RunGuarded("The lead.", c.Step);
        printed = terminal.Text();
    }
    EXPECT_FALSE(done);
    QStringList shown;
    for (const auto &m : dialogs.RequestsOf(TScriptedDialogService::TKind::Message)) {
        EXPECT_EQ(m.Type, mtError);
        shown << m.Text;
    }
    EXPECT_EQ(shown, c.Shown);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join("; ").toStdString();
    // At the end the failure goes to standard error, since there is no window to show it in.
    EXPECT_EQ(QString::fromStdString(printed).contains("The lead. database or disk is full"),
              c.Ending && QString(c.Name) != "SilentStop")
        << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureNet,
    ::testing::Values(TCase{"OwnException",
                            [] { throw EDatabaseError("database or disk is full"); },
                            false,
                            {"The lead.\n\ndatabase or disk is full"}},
                      TCase{"StandardException",
                            [] { throw std::runtime_error("database or disk is full"); },
                            false,
                            {"The lead.\n\ndatabase or disk is full"}},
                      TCase{"SilentStop", [] { throw EAbort("database or disk is full"); }, false, {}},
                      TCase{"AtTheEnd", [] { throw EDatabaseError("database or disk is full"); }, true, {}}),
    [](const ::testing::TestParamInfo<TCase> &info) { return std::string(info.param.Name); });

} // namespace
