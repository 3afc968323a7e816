// Find and replace across a question: each option bit reaches its own part and no other.
#include "tests/model/QuestionTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Part bits are tested by position, so Bit(10) is 0x400. The shift is done on an unsigned 32-bit
// value, so n has to stay below 32.
constexpr TFindReplaceOptions Bit(unsigned n)
{
    return 1u << n;
}

// Puts "ulna" once into each of the nine parts the tests look at, each with its own prefix except
// the bare keyword, so a part that was changed can be told from one left alone.
std::unique_ptr<TQuestion> Sample()
{
    Defaults->Languages = 1;
    Defaults->Language = 0;
    auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    auto *t = q->Text(0);
    t->SetText(Rtf(QStringLiteral("stem ulna")));
    t->SetFeedback(Rtf(QStringLiteral("feedback ulna")));
    t->GetItem(0)->SetText(Rtf(QStringLiteral("option ulna")));
    q->SetTitle(QStringLiteral("title ulna"));
    q->SetComments(QStringLiteral("comments ulna"));
    q->SetSynopsis(QStringLiteral("synopsis ulna"));
    q->SetCrossRef(QStringLiteral("crossref ulna"));
    q->SetSkill(QStringLiteral("skill ulna"));
    q->Keywords().Add(QStringLiteral("ulna"));
    return q;
}

TEST(QuestionFindReplace, EachBitReplacesOnlyItsPart)
{
    struct Case {
        unsigned bit;
        std::function<QString(TQuestion &)> part;
    } const cases[] = {
        {10, [](TQuestion &q) { return PlainText(q.Text(0)->Text()); }},
        {11, [](TQuestion &q) { return PlainText(q.Text(0)->GetItem(0)->Text()); }},
        {14, [](TQuestion &q) { return PlainText(q.Text(0)->Feedback()); }},
        {15, [](TQuestion &q) { return q.Keywords()[0]; }},
        {16, [](TQuestion &q) { return q.Title(); }},
        {18, [](TQuestion &q) { return q.Skill(); }},
        {21, [](TQuestion &q) { return q.Comments(); }},
        {22, [](TQuestion &q) { return q.Synopsis(); }},
        {23, [](TQuestion &q) { return q.CrossRef(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bit);
        // A fresh question for each case, because the replacement of an earlier case would leave a
        // part without "ulna".
        auto q = Sample();
        bool found = false;
        q->FindReplace(QStringLiteral("ulna"), QStringLiteral("radius"), found, froReplace | Bit(c.bit));
        EXPECT_TRUE(found);
        EXPECT_TRUE(c.part(*q).contains(QStringLiteral("radius"))) << c.part(*q).toStdString();
        // "radius" does not contain "ulna", so a part that still holds the search word was not
        // replaced.
        for (const Case &other : cases)
            if (other.bit != c.bit) {
                EXPECT_TRUE(other.part(*q).contains(QStringLiteral("ulna"))) << "bit " << other.bit;
            }
    }
}

TEST(QuestionFindReplace, FindOnlyReportsWithoutChanging)
{
    auto q = Sample();
    bool found = false;
    // Without froReplace the empty replacement must not be applied, and without froMatchCase the
    // upper-case search still hits the lower-case text.
    q->FindReplace(QStringLiteral("ULNA"), QString(), found, Bit(16) | Bit(10));
    EXPECT_TRUE(found);
    EXPECT_EQ(q->Title(), QStringLiteral("title ulna"));
    // Reset before each call, so that a true left by the previous one cannot pass for a result.
    found = false;
    q->FindReplace(QStringLiteral("ULNA"), QString(), found, Bit(16) | froMatchCase);
    EXPECT_FALSE(found) << "match case";
    found = false;
    // Sets bits 10 to 31, which takes in each part bit of the test above, so the miss is due to
    // the word and not to an unsearched part.
    q->FindReplace(QStringLiteral("femur"), QString(), found, 0xFFFFFC00u);
    EXPECT_FALSE(found);
    found = false;
    q->FindReplace(QStringLiteral("ulna"), QStringLiteral("x"), found, froReplace);
    EXPECT_FALSE(found) << "no part chosen";
    EXPECT_EQ(PlainText(q->Text(0)->Text()), QStringLiteral("stem ulna"));
}

TEST(QuestionFindReplace, ReplacedTitleStaysWithinItsLength)
{
    auto q = Sample();
    // 96 + 4 gives a title of 100 characters. Replacing "ulna" with the two letters longer
    // "radius" would make 102, so the result has to be cut back to 100.
    q->SetTitle(QString(96, QLatin1Char('a')) + QStringLiteral("ulna"));
    bool found = false;
    q->FindReplace(QStringLiteral("ulna"), QStringLiteral("radius"), found, froReplace | Bit(16));
    EXPECT_TRUE(found);
    EXPECT_EQ(q->Title().size(), 100);
}

} // namespace
