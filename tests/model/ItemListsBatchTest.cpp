// The categories and keywords of a question's options, read for all options of a version at once and replaced
// per save for the option numbers the save writes, on both backends.
#include "tests/model/QuestionTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class ItemLists : public QuestionDbTest
{
protected:
    int Count(const QString &sql) { return CountRows(Db(), sql); }
    // The lists belong to TItem, so the item of the text is cast down to reach them. The tests
    // build their options with MakeSCAQuestion and use the result directly.
    static TItem *Option(TQuestion &q, int language, int index)
    {
        return dynamic_cast<TItem *>(q.Text(language)->GetItem(index));
    }
};

TEST_P(ItemLists, EveryOptionOfEveryLanguageGetsItsOwnListsBack)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 2, 3, 0);
    q->SetNumber(5);
    // Option 1 gets no category between two options that have some, so lists handed to the wrong
    // option would show. Option 2 takes 14 before 13, so that sorting would show as well.
    for (int k = 0; k < 2; ++k) {
        Option(*q, k, 0)->Categories().Add(QStringLiteral("12"));
        Option(*q, k, 2)->Categories().Add(QStringLiteral("14"));
        Option(*q, k, 2)->Categories().Add(QStringLiteral("13"));
        Option(*q, k, 2)->Keywords().Add(QStringLiteral("second"));
    }
    InsertQuestion(*q);
    // A question-level keyword and another version's option rows are not the options'.
    Exec("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) VALUES ('BANKA', 5, "
         "-1, 'question', -1), ('BANKA', 5, 1, 'older', 0)");
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(back->IsLoaded());
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Option(*back, k, 0)->Categories().CommaText(), QStringLiteral("12"));
        // The test adds no keyword to this option, so "opt0" comes with the built question. A read
        // that ignored the version would bring "older" too, stored for item 0 of version 1.
        EXPECT_EQ(Option(*back, k, 0)->Keywords().CommaText(), QStringLiteral("opt0"));
        EXPECT_EQ(Option(*back, k, 1)->Categories().Count(), 0);
        EXPECT_EQ(Option(*back, k, 2)->Categories().CommaText(), QStringLiteral("14,13")) << "in stored order";
        EXPECT_EQ(Option(*back, k, 2)->Keywords().CommaText(), QStringLiteral("opt2,second"));
    }
    // The question's own keyword is stored under item number -1, and the option keywords must not
    // turn up beside it.
    EXPECT_EQ(back->Keywords().CommaText(), QStringLiteral("question"));
}

TEST_P(ItemLists, ASaveReplacesTheListsOfTheOptionsItWritesOnly)
{
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    q->SetNumber(5);
    InsertQuestion(*q);
    // Added after the insert, so they are in the table when the question is loaded and saved. The
    // question has options 0 and 1 only, so item 4 stands for a row the save has no option for.
    Exec("INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) VALUES ('BANKA', 5, "
         "-1, 'beyond', 4), ('BANKA', 5, -1, 'question', -1)");
    auto back = LoadQuestion(QStringLiteral("BANKA"), 5);
    Option(*back, 0, 1)->Keywords().Clear();
    Option(*back, 0, 1)->Keywords().Add(QStringLiteral("changed"));
    back->PartialSaveToDatabase(999);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[kwd] WHERE [itemnumber] = 0 AND [keyword] = 'opt0'"), 1);
    // Counted once without and once with the keyword: one row in both counts means that the old
    // keyword's row is gone and the new one was written once.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[kwd] WHERE [itemnumber] = 1"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[kwd] WHERE [itemnumber] = 1 AND [keyword] = 'changed'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[kwd] WHERE [itemnumber] = 4"), 1) << "no option 4 was written";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[kwd] WHERE [itemnumber] = -1 AND [keyword] = 'question'"), 1)
        << "the question's own keyword is the question's, saved as it was read";
}

// TEST_P cases run only once their suite is instantiated. This supplies the backends they run on.
TH_INSTANTIATE_DB_TEST(ItemLists);

} // namespace
