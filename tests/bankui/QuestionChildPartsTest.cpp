// A category longer than a screen: the view shows its first rows at once and reads the rest in parts on the
// event loop, keeping selection and current question, and says so until the list is complete.
#include "tests/bankui/QuestionViewTestSupport.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTreeView>

namespace
{

class QuestionChildParts : public QuestionViewTest
{
protected:
    static constexpr int Extra = 400;

    void SetUp() override
    {
        QuestionViewTest::SetUp();
        if (IsSkipped())
            return;
        Db().transaction();
        for (int n = 10; n < 10 + Extra; ++n)
            AddQuestion(n, qstActive, QStringLiteral("Murmur %1").arg(n), 2);
        Db().commit();
    }
    void WaitForTheList()
    {
        for (int guard = 0; fView->Filling() && guard < 1000; ++guard)
            QCoreApplication::processEvents();
        ASSERT_FALSE(fView->Filling());
    }
    QList<int> Expected() const
    {
        QList<int> numbers = {4};
        for (int n = 10; n < 10 + Extra; ++n)
            numbers << n;
        return numbers;
    }
    void ChooseRow(int row)
    {
        // As a click does: through the selection model, not the view's own SelectOnly.
        fView->lvQuestions->selectionModel()->setCurrentIndex(
            fView->QuestionModel->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

TEST_P(QuestionChildParts, FirstRowsAtOnceTheRestWhileTheUserWorks)
{
    Open();
    ASSERT_EQ(fView->CurrentCategory(), 2);
    ASSERT_TRUE(fView->Filling());
    const int first = fView->QuestionList().Count();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, TfrmQuestionChild::FirstPartRows);
    EXPECT_EQ(Listed(), Expected().mid(0, first));
    EXPECT_TRUE(fView->StatusText().contains("so far")) << fView->StatusText().toStdString();
    EXPECT_EQ(fView->CurrentQuestion(), 4);

    ChooseRow(5);
    const int chosen = fView->QuestionList().Items(5)->Number();
    EXPECT_EQ(fView->CurrentQuestion(), chosen);
    WaitForTheList();
    EXPECT_EQ(Listed(), Expected());
    EXPECT_EQ(fView->StatusText(), QStringLiteral("%1 Questions in this Category").arg(Extra + 1));
    EXPECT_EQ(fView->CurrentQuestion(), chosen) << "the parts read later keep the user's row";
    EXPECT_EQ(fView->SelectedCount(), 1);
    EXPECT_EQ(fView->QuestionModel->rowCount(), Extra + 1);

    // A current question beyond the first part becomes current again when its part arrives.
    ChooseRow(Extra - 10);
    const int far = fView->CurrentQuestion();
    fView->RefreshData(fView->SharedAction("actRefresh"));
    ASSERT_TRUE(fView->Filling());
    WaitForTheList();
    EXPECT_EQ(fView->CurrentQuestion(), far);
    ASSERT_EQ(fView->SelectedQuestions().size(), 1);
    EXPECT_EQ(fView->SelectedQuestions().first()->Number(), far);
}

TEST_P(QuestionChildParts, AnotherCategoryStopsTheFillOfTheFirst)
{
    Open();
    ASSERT_TRUE(fView->Filling());
    fPane->tvwCategories->setCurrentItem(Node("Renal"));
    EXPECT_FALSE(fView->Filling());
    EXPECT_EQ(Listed(), QList<int>{3});
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Listed(), QList<int>{3}) << "no part of the earlier category may arrive";
    EXPECT_EQ(fView->StatusText(), "1 Question in this Category");
}

TH_INSTANTIATE_DB_TEST(QuestionChildParts);

} // namespace
