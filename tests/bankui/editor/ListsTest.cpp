// The editor's list rules without widgets: the answer key follows items and options through add, delete, move
// and option count changes for single- and multi-answer items; linked questions expand one level; the history
// order.
#include "bankui/editor/Lists.h"
#include "model/SCAQuestion.h"
#include "tests/bankui/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Item or option texts in list order, by the number they were made with.
QStringList ItemTexts(const TBaseQuestion &text)
{
    // Item texts are stored as rich text, so each goes through its own TRichDocument to get the
    // plain text that the cases compare.
    QStringList names;
    for (int i = 0; i < int(text.Items().size()); ++i) {
        TRichDocument doc;
        doc.LoadFromStream(text.GetItem(i)->Text());
        names << doc.Text();
    }
    return names;
}

QStringList OptionTexts(const TEMQuestion &em)
{
    QStringList names;
    for (const auto &o : em.Options()) {
        TRichDocument doc;
        doc.LoadFromStream(o->Text());
        names << doc.Text();
    }
    return names;
}

// The marked scores of a multi-answer stem's responses, which the fixture numbers by option: they show which
// option each response belongs to (0 for a new response).
std::vector<int> ResponseMarks(const TEMItem &stem)
{
    // An unset score is NaN, which has to be caught before the cast because converting NaN to int
    // is undefined. The fixture numbers its marks from 1, so 0 is free to stand for a new
    // response.
    std::vector<int> marks;
    for (const auto &r : stem.Responses())
        marks.push_back(std::isnan(r->MarkedScore()) ? 0 : int(r->MarkedScore()));
    return marks;
}

TEST(QuestionEditLists, SingleAnswerFollowsItsItem)
{
    Defaults->Language = 0;
    // Item numbers and answers count from 1, and answer 0 means that none is marked. The fixture
    // question has three items and answer 2, so each Answer below is where item 2 ends up, or 0
    // once it is deleted.
    struct TCase {
        const char *Name;
        std::function<bool(TQuestionEditLists &)> Op;
        int Answer;
        QStringList Items;
    };
    const QString a = "Item 1 of sheet 0", b = "Item 2 of sheet 0", c = "Item 3 of sheet 0";
    // The answer belongs to the item, not to the position. Deleting item 1 moves "Item 2" from
    // place 2 to place 1, so the answer becomes 1; moving item 1 to the right swaps the two and
    // gives the same number. Deleting item 2 itself clears the answer instead of passing it to the
    // item that takes its place.
    const std::vector<TCase> cases = {
        {"delete the answer", [](TQuestionEditLists &l) { return l.DeleteItem(0, 2); }, 0, {a, c}},
        {"delete before it", [](TQuestionEditLists &l) { return l.DeleteItem(0, 1); }, 1, {b, c}},
        {"delete after it", [](TQuestionEditLists &l) { return l.DeleteItem(0, 3); }, 2, {a, b}},
        {"move the answer left", [](TQuestionEditLists &l) { return l.MoveItem(0, 2, true); }, 1, {b, a, c}},
        {"move the answer right", [](TQuestionEditLists &l) { return l.MoveItem(0, 2, false); }, 3, {a, c, b}},
        {"move its neighbour over it", [](TQuestionEditLists &l) { return l.MoveItem(0, 1, false); }, 1, {b, a, c}},
        {"move an unrelated item", [](TQuestionEditLists &l) { return l.MoveItem(0, 3, true); }, 3, {a, c, b}},
        {"add an item", [](TQuestionEditLists &l) { return l.AddItem(0) == 4; }, 2, {a, b, c, ""}},
    };
    for (const TCase &t : cases) {
        SCOPED_TRACE(t.Name);
        // The operations change the question in place, so each case starts from a fresh one.
        auto q = MakeEditorQuestion(qsSingleCA, 1);
        TQuestionEditLists lists(*q);
        EXPECT_TRUE(t.Op(lists));
        auto *sca = TextOf<TSCAQuestion>(*q);
        EXPECT_EQ(sca->Answer(), t.Answer);
        EXPECT_EQ(ItemTexts(*sca), t.Items);
    }
    // Moves past either end and a number beyond the last item return false and leave the answer at
    // 2, which is why the three refused calls can share one question.
    auto q = MakeEditorQuestion(qsSingleCA, 1);
    TQuestionEditLists lists(*q);
    EXPECT_FALSE(lists.MoveItem(0, 1, true)) << "the first item has nothing to its left";
    EXPECT_FALSE(lists.MoveItem(0, 3, false));
    EXPECT_FALSE(lists.DeleteItem(0, 4));
    EXPECT_EQ(TextOf<TSCAQuestion>(*q)->Answer(), 2);
}

TEST(QuestionEditLists, ExtendedMatchingAnswersFollowTheirOptions)
{
    Defaults->Language = 0;
    // Options 1-4; stem 1 answers option 3, stem 3 option 4, stem 2 takes several: its responses carry their
    // option's number as the marked score.
    auto make = [] {
        // Stem() counts from 0 while option numbers count from 1, so Stem(1) is the second stem
        // and its answers are option numbers.
        auto q = MakeEditorQuestion(qsExtended, 1);
        auto *em = TextOf<TEMQuestion>(*q);
        TEMItem *multi = em->Stem(1);
        multi->SetMultiple(true);
        // A stem that takes several answers keeps them in its responses, one for each option, so
        // its single answer is cleared.
        multi->SetAnswer(0);
        for (int o = 0; o < 4; ++o) {
            auto r = std::make_unique<TEMResponse>();
            // The score serves as a label here: after an operation the marks show which response
            // went where, for instance 1, 3, 2, 4 after option 3 moves up.
            r->SetMarkedScore(float(o + 1));
            multi->Responses().push_back(std::move(r));
        }
        return q;
    };
    // Answer1 and Answer3 are the expected answers of the two single-answer stems, and Responses
    // the marks left on the stem between them.
    struct TCase {
        const char *Name;
        std::function<void(TQuestionEditLists &)> Op;
        int Answer1, Answer3;
        std::vector<int> Responses;
        QStringList Options;
    };
    const QString o1 = "Option 1", o2 = "Option 2", o3 = "Option 3", o4 = "Option 4";
    // Deleting option 3 shows the three rules at once: the first stem answered it and drops to 0,
    // the third stem's answer slides from 4 to 3, and the response marked 3 goes, leaving 1, 2, 4.
    // Lowering the count to 2 removes options 3 and 4, so both single answers become 0. Raising it
    // to 5 ends in the same state as AddOption, with an empty option and an unmarked response at
    // the end.
    const std::vector<TCase> cases = {
        {"delete the answered option",
         [](TQuestionEditLists &l) { l.DeleteOption(0, 3); },
         0,
         3,
         {1, 2, 4},
         {o1, o2, o4}},
        {"delete the first option", [](TQuestionEditLists &l) { l.DeleteOption(0, 1); }, 2, 3, {2, 3, 4}, {o2, o3, o4}},
        {"move an answer up",
         [](TQuestionEditLists &l) { l.MoveOption(0, 3, true); },
         2,
         4,
         {1, 3, 2, 4},
         {o1, o3, o2, o4}},
        {"move under an answer",
         [](TQuestionEditLists &l) { l.MoveOption(0, 3, false); },
         4,
         3,
         {1, 2, 4, 3},
         {o1, o2, o4, o3}},
        {"add an option",
         [](TQuestionEditLists &l) { EXPECT_EQ(l.AddOption(0), 5); },
         3,
         4,
         {1, 2, 3, 4, 0},
         {o1, o2, o3, o4, ""}},
        {"lower the count", [](TQuestionEditLists &l) { l.SyncOptionCount(0, 2); }, 0, 0, {1, 2}, {o1, o2}},
        {"raise the count",
         [](TQuestionEditLists &l) { l.SyncOptionCount(0, 5); },
         3,
         4,
         {1, 2, 3, 4, 0},
         {o1, o2, o3, o4, ""}},
    };
    for (const TCase &t : cases) {
        SCOPED_TRACE(t.Name);
        auto q = make();
        TQuestionEditLists lists(*q);
        t.Op(lists);
        auto *em = TextOf<TEMQuestion>(*q);
        EXPECT_EQ(em->Stem(0)->Answer(), t.Answer1);
        EXPECT_EQ(em->Stem(2)->Answer(), t.Answer3);
        EXPECT_EQ(ResponseMarks(*em->Stem(1)), t.Responses);
        // Responses match options by position, so a list of another length would attach marks to
        // the wrong options.
        EXPECT_EQ(em->Stem(1)->Responses().size(), em->Options().size()) << "one response per option";
        EXPECT_EQ(OptionTexts(*em), t.Options);
    }
}

TEST(QuestionEditLists, ChosenQuestionsBringTheirOwnLinksOneLevelDeep)
{
    // Links come as text, so the sample has one with blanks around it and an empty one: " 7 " has
    // to come back as "7" and "" has to be dropped.
    const std::map<int, QStringList> links = {{5, {"6", " 7 ", ""}}, {6, {"8"}}, {9, {"5"}}};
    // Numbers without an entry give an empty list; links.at would throw for them.
    auto linksOf = [&](int n) { return links.count(n) ? links.at(n) : QStringList(); };
    // 5 brings 6 and 7; 6 was brought, not chosen, so its 8 stays out; the question itself and 0 bring nothing.
    EXPECT_EQ(TQuestionEditLists::ExpandChosen({"5", "0", "3"}, 3, linksOf), QStringList({"5", "0", "3", "6", "7"}));
    // From 5, 0, 3, 6, 7, 5 with 3 as the question itself: 0 and 3 go, 7 and 6 are in the two
    // lists passed in, and the second 5 repeats the first, which leaves one "5".
    EXPECT_EQ(TQuestionEditLists::NewLinks({"5", "0", "3", "6", "7", "5"}, 3, {"7"}, {"6"}), QStringList({"5"}))
        << "a question already linked or related is not added again, nor the question itself";
}

TEST(QuestionEditLists, HistorySortsNewestFirstByDateAndLowestFirstByNumber)
{
    // Every date gets the same time of day, so two tests on one day compare equal by date and the
    // test number has to decide.
    auto stats = [](TDateTime date, int no, const QString &subject) {
        auto s = std::make_unique<TSCAQnStats>();
        s->SetTestDate(date + 0.75);
        s->SetTestNo(no);
        s->SetSubject(subject);
        return s;
    };
    auto older = stats(EncodeDate(2024, 1, 5), 7, "beta");
    auto newer = stats(EncodeDate(2025, 3, 1), 2, "Alpha");
    auto sameDay = stats(EncodeDate(2025, 3, 1), 4, "gamma");
    // A positive result puts the first argument after the second. The last argument picks the
    // column: 0 for the date, 1 for the number.
    EXPECT_GT(TQuestionEditLists::CompareHistory(*older, *newer, 0), 0) << "newest first";
    // Both fall on one day, so number 4 goes before number 2, the reverse of the order in the
    // number column.
    EXPECT_GT(TQuestionEditLists::CompareHistory(*newer, *sameDay, 0), 0) << "same day: higher number first";
    EXPECT_LT(TQuestionEditLists::CompareHistory(*newer, *older, 1), 0) << "lowest number first";
    EXPECT_LT(TQuestionEditLists::CompareHistory(*newer, *older, 2), 0) << "other columns: subject without case";
}

} // namespace
