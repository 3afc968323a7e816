// Loading many questions of a bank together on both backends: every style with its lists, options, statistics,
// nested categories and objectives (stations with their sheets' items, responses, specials and statistics) comes out
// as a load of the one question gives it, and the statements the load runs do not grow with the number of questions.
#include "data/SqlDialect.h"
#include "model/Category.h"
#include "model/Course.h"
#include "model/EMQuestion.h"
#include "model/EMStats.h"
#include "model/Item.h"
#include "model/OSCEStats.h"
#include "model/QnStats.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "tests/model/OSCEStationTestSupport.h"
#include "tests/model/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Walks the objective tree depth first and writes one line for each node. The indent grows by a
// blank with each level, so the same objectives nested another way give another text.
void DescribeCourses(const TStringListOf<TCourse> &courses, const QString &indent, QStringList &out)
{
    for (int i = 0; i < courses.Count(); ++i) {
        const TCourse *c = courses.Items(i);
        // Name, level and number come first, so objective 100 at level 2 reads "objective Scaphoid
        // 2/100", a form the batch test searches for. The second percent sign after %5 is literal
        // text.
        out << indent + QStringLiteral("objective %1 %2/%3 of %4 %5% %6")
                            .arg(courses[i])
                            .arg(c->Level())
                            .arg(c->Number())
                            .arg(c->Parent())
                            .arg(double(c->Percent()))
                            .arg(c->Deleted());
        DescribeCourses(c->Items(), indent + QLatin1Char(' '), out);
    }
}

// Needs no recursion, because each entry carries its own path from the root. Category 3 of BANKA,
// filed under 2 and 1, shows as "[Anatomy,Hand,Bones]", so a broken parent lookup changes the
// text.
void DescribeCategories(TStringListOf<TCategory> &full, const QString &indent, QStringList &out)
{
    for (int i = 0; i < full.Count(); ++i) {
        TCategory *c = full.Items(i);
        out << indent + QStringLiteral("category %1 [%2] #%3 %4")
                            .arg(full[i], c->Hierarchy().CommaText())
                            .arg(c->Number())
                            .arg(c->Description());
    }
}

// What a load gives of a question, as text: its row's fields, lists, objectives, and every text's rich texts,
// options (with their lists) and statistics records.
QString Described(TQuestion &q)
{
    QStringList out;
    // The loaded level is part of the text, so a load that reads the right rows but records
    // another level than the single load still counts as different.
    out << QStringLiteral("%1 %2 style %3 '%4' user %5 flags %6 level %7")
               .arg(q.BankName())
               .arg(q.Number())
               .arg(int(q.Style()))
               .arg(q.Title())
               .arg(q.UserStatus())
               .arg(q.Flags())
               .arg(q.LoadedLevel());
    out << QStringLiteral("categories ") + q.Categories().CommaText()
        << QStringLiteral("keywords ") + q.Keywords().CommaText()
        << QStringLiteral("linked ") + q.Linked().CommaText() + QStringLiteral(" related ") + q.Related().CommaText();
    DescribeCategories(q.FullCategories(), QString(), out);
    DescribeCourses(q.Objectives(), QString(), out);
    for (std::size_t k = 0; k < q.Texts().size(); ++k) {
        TBaseQuestion *text = q.Text(int(k));
        // Writes both the length of the item list and the text's own ItemCount, so a load that
        // fills one without the other is noticed.
        out << QStringLiteral("text %1: %2 | %3 | items %4/%5 stats %6")
                   .arg(k)
                   .arg(QString::fromLatin1(text->Text()), QString::fromLatin1(text->Feedback()))
                   .arg(text->Items().size())
                   .arg(text->ItemCount())
                   .arg(text->Stats().size());
        for (int i = 0; i < int(text->Items().size()); ++i) {
            out << QStringLiteral(" item %1: %2").arg(i).arg(text->GetItemString(i));
            // The casts let one function serve every style: an item that is no TItem has no lists
            // to show and leaves only its item string.
            if (auto *item = dynamic_cast<TItem *>(text->GetItem(i))) {
                out << QStringLiteral("  categories %1 keywords %2")
                           .arg(item->Categories().CommaText(), item->Keywords().CommaText());
                DescribeCategories(item->FullCategories(), QStringLiteral("  "), out);
            }
            // Station items bring their responses as well, each with its number, text and score
            // scale, so a response filed under the wrong item moves to another place in the text.
            if (auto *item = dynamic_cast<TCustomOSCEItem *>(text->GetItem(i)))
                for (const auto &r : item->Responses())
                    out << QStringLiteral("  response %1 '%2' scale %3")
                               .arg(r->ResponseNo())
                               .arg(QString::fromLatin1(r->Text()), r->ScoreList().CommaText());
        }
        // For a sheet of a station the marks and the special responses follow the items. Other
        // kinds of text skip this part.
        if (auto *station = dynamic_cast<TOSCEStation *>(text)) {
            out << QStringLiteral(" station max %1 pass %2")
                       .arg(double(station->StationDetail()->MaxScore()))
                       .arg(double(station->StationDetail()->PassMark()));
            for (const auto &entry : station->Specials())
                if (const auto *special = dynamic_cast<const TCustomOSCEResponse *>(entry.get()))
                    out << QStringLiteral(" special %1 scale %2")
                               .arg(special->ResponseNo())
                               .arg(special->ScoreList().CommaText());
        }
        for (const auto &stats : text->Stats()) {
            out << QStringLiteral(" stats %1 cands %2 items %3")
                       .arg(stats->TestNo())
                       .arg(stats->NoOfCands())
                       .arg(stats->Items().size());
            // Only sheet and stem records are written out in detail. Item records of other kinds
            // show just in the "items" count of the line above.
            for (const auto &item : stats->Items())
                if (const auto *sheet = dynamic_cast<const TOSCEItemStats *>(item.get())) {
                    // Pairs of response number and candidate count. The first sheet that
                    // AddStationRows makes reads "sheet 0 item 0 responses 0:10".
                    QStringList responses;
                    for (const auto &r : sheet->Resps())
                        responses << QStringLiteral("%1:%2").arg(r->RespNo()).arg(r->CandCount());
                    out << QStringLiteral("  sheet %1 item %2 responses %3")
                               .arg(sheet->SheetNo())
                               .arg(sheet->ItemNo())
                               .arg(responses.join(QLatin1Char(' ')));
                } else if (const auto *stem = dynamic_cast<const TEMItemStats *>(item.get())) {
                    // Pairs of option number and count. The last stem of the second sitting in
                    // AddStemStats reads "stem 2 options 0:20 1:21 2:22".
                    QStringList options;
                    for (const auto &option : stem->Options())
                        options << QStringLiteral("%1:%2").arg(option->OptionNo()).arg(option->ThisResp());
                    out << QStringLiteral("  stem %1 options %2")
                               .arg(stem->ItemNo())
                               .arg(options.join(QLatin1Char(' ')));
                }
        }
    }
    // One string for the whole question makes comparing two loads a single comparison, in which
    // the order of rows counts too.
    return out.join(QLatin1Char('\n'));
}

// Two sittings' records of an extended matching question, each stem with options of its own.
void AddStemStats(TQuestion &q)
{
    // Each text of the question gets its own records, numbered as tests 1 and 2, with 41 and 42
    // candidates.
    for (std::size_t k = 0; k < q.Texts().size(); ++k)
        for (int test = 1; test <= 2; ++test) {
            auto s = std::make_unique<TEMQnStats>();
            s->SetTestNo(test);
            s->SetNoOfCands(40 + test);
            for (int i = 0; i < 3; ++i) {
                auto stem = std::make_unique<TEMItemStats>();
                stem->SetItemNo(i);
                stem->SetCandCount(40);
                // Stem i gets i + 1 options, so stems 0, 1 and 2 have one, two and three. With
                // equal lists, options filed under the wrong stem could go unnoticed.
                for (int o = 0; o <= i; ++o) {
                    auto option = std::make_unique<TEMOptionStats>();
                    option->SetOptionNo(o);
                    // The count tells both sitting and option: option 2 gets 12 in test 1 and 22
                    // in test 2.
                    option->SetThisResp(10 * test + o);
                    stem->Options().push_back(std::move(option));
                }
                s->Items().push_back(std::move(stem));
            }
            // The record moves into the text, which owns it from here on, so it has to be complete
            // before this line.
            q.Text(int(k))->Stats().push_back(std::move(s));
        }
}

// Every sheet of a station with two responses to each item and a special response, and a sitting's records with
// each sheet's item responses (kept by the first sheet, as the station saves them).
void AddStationRows(TQuestion &q)
{
    // In a station the texts are its sheets, so k is the sheet number here and not a language.
    for (std::size_t k = 0; k < q.Texts().size(); ++k) {
        auto &station = Sheet(q, int(k));
        // A sheet can arrive without items, and the responses below need at least one item to hang
        // on.
        if (station.Items().empty())
            AddItem(station);
        for (auto &entry : station.Items())
            if (auto *item = dynamic_cast<TOSCEItem *>(entry.get()))
                for (int r = 0; r < 2; ++r) {
                    // The two responses differ in scale and text, and the text names the sheet, so
                    // a mix-up between responses or sheets becomes visible.
                    item->Responses().push_back(
                        MakeResponse({"0", r == 0 ? "1" : "2"}, 0, QStringLiteral("Response %1/%2").arg(k).arg(r)));
                    item->Responses().back()->SetResponseNo(r);
                }
        // Every sheet gets one special response whose number is left as constructed. It is read
        // back as "special 0 scale 0,5".
        auto special = std::make_unique<TOSCEResponse>();
        special->ScoreList() = Lines({"0", "5"});
        station.Specials().push_back(std::move(special));
    }
    // One record serves the whole station. Its item records tell by their sheet number which sheet
    // they belong to, so they can all lie in the first sheet's statistics.
    auto stats = std::make_unique<TOSCEQnStats>();
    stats->SetTestNo(1);
    stats->SetNoOfCands(30);
    for (int sheet = 0; sheet < int(q.Texts().size()); ++sheet) {
        auto item = std::make_unique<TOSCEItemStats>();
        item->SetItemNo(0);
        item->SetSheetNo(sheet);
        item->SetCandCount(30);
        // Sheet s gets s + 1 response counts: sheet 0 has 0:10, and sheet 1 has 0:10 and 1:11. A
        // row filed under the wrong sheet therefore changes a list's length.
        for (int r = 0; r <= sheet; ++r) {
            auto resp = std::make_unique<TOSCERespStats>();
            resp->SetRespNo(r);
            resp->SetCandCount(10 + r);
            item->Resps().push_back(std::move(resp));
        }
        stats->Items().push_back(std::move(item));
    }
    Sheet(q, 0).Stats().push_back(std::move(stats));
}

// SetUp fills the database afresh for each test, and the tests only read. Questions are numbered
// from 1 in BANKA, two to a style, and fNumbers and fStations tell the tests which numbers exist.
class QuestionBatchLoad : public QuestionDbTest
{
protected:
    void SetUp() override
    {
        QuestionDbTest::SetUp();
        // A skip in the base SetUp only ends that function, so it has to be asked for here.
        // Otherwise the inserts below would run without a prepared database.
        if (IsSkipped())
            return;
        Defaults->ObjectivesTable = true;
        // Nested categories, one of them no longer active and one its own parent.
        Exec("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], "
             "[status]) VALUES ('BANKA', 1, 0, 1, 0, 'Anatomy', 1), ('BANKA', 2, 1, 2, 1, 'Hand', 1), "
             "('BANKA', 3, 2, 3, 2, 'Bones', 1), ('BANKA', 4, 1, 4, 1, 'Gone', 0), ('BANKA', 5, 0, 5, 5, 'Self', 1), "
             "('BANKB', 3, 0, 1, 0, 'Other bank', 1)");
        // The parent column builds two chains, 1 to 10 to 100 and 2 to 11, with 11 marked deleted.
        // The levels 0, 1 and 2 give the depth in the chain.
        Exec("INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent], [percent], "
             "[deleted]) VALUES ('BANKA', 1, 'Know', 0, 0, 50, 'F'), ('BANKA', 2, 'Do', 0, 0, 50, 'F'), "
             "('BANKA', 10, 'Bones of the hand', 1, 1, 30, 'F'), ('BANKA', 11, 'Splint', 1, 2, 20, 'T'), "
             "('BANKA', 100, 'Scaphoid', 2, 10, 10, 'F')");
        // Indexed by number % 4: question 1 gets categories 2 and 5, question 2 gets 4 and 3,
        // question 3 none, and question 4 only 3. So the inactive category, the one that is its
        // own parent and the empty list all occur.
        const QList<int> categories[] = {{3}, {2, 5}, {4, 3}, {}};
        int number = 0;
        for (int s = qsSingleCA; s < QuestionStyleCount; ++s) {
            const auto style = static_cast<TQuestionStyle>(s);
            if (!QuestionStyleHasTexts(style))
                continue;
            // Two copies to a style mean that the first copy has an odd number and the second an
            // even one. The batch test relies on this to pick one question of every style.
            for (int copy = 0; copy < 2; ++copy) {
                ++number;
                std::unique_ptr<TQuestion> q;
                if (style == qsSingleCA) {
                    q = MakeSCAQuestion(QStringLiteral("BANKA"), 2, 3, 2);
                    q->SetNumber(number);
                } else {
                    q = NewStyleQuestion(style, 2, 3, number);
                }
                q->SetStatus(qstActive);
                q->SetTitle(QStringLiteral("Question %1").arg(number));
                for (int c : categories[number % 4])
                    q->Categories().Add(QString::number(c));
                q->Keywords().Add(QStringLiteral("kw%1").arg(number));
                // Each question is linked to the one before it; number 1 has none before it.
                if (number > 1)
                    q->Linked().Add(QString::number(number - 1));
                for (int k = 0; k < int(q->Texts().size()); ++k) {
                    q->Text(k)->SetText(Rtf(QStringLiteral("Stem %1/%2").arg(number).arg(k)));
                    q->Text(k)->SetFeedback(Rtf(QStringLiteral("Why %1").arg(number)));
                    // Only the first item gets lists of its own, so an item's lists can be told
                    // from those of its neighbours and of the question.
                    if (auto *item = dynamic_cast<TItem *>(q->Text(k)->GetItem(0))) {
                        item->Categories().Add(QStringLiteral("3"));
                        item->Keywords().Add(QStringLiteral("opt"));
                    }
                }
                if (style == qsExtended)
                    AddStemStats(*q);
                if (QuestionStyleTraits(style).Station)
                    AddStationRows(*q);
                // The number must still be free here: InsertQuestion gives a question another
                // number when its own is taken, while the lists and the objective rows below go by
                // the local number.
                InsertQuestion(*q);
                (QuestionStyleTraits(style).Station ? fStations : fNumbers) << number;
                // Files the question under both objective chains directly in the table. Rows with
                // the same courseref form one chain: 0 holds 1, 10 and 100, and 1 holds 2 and 11.
                // A single arg call fills every %1.
                Exec(QStringLiteral("INSERT INTO [dbo].[qnobjective] ([qnnumber], [qnversion], [itemnumber], "
                                    "[courseref], [objlevel], [objnumber], [bank]) VALUES (%1, -1, -1, 0, 0, 1, "
                                    "'BANKA'), (%1, -1, -1, 0, 1, 10, 'BANKA'), (%1, -1, -1, 0, 2, 100, 'BANKA'), "
                                    "(%1, -1, -1, 1, 0, 2, 'BANKA'), (%1, -1, -1, 1, 1, 11, 'BANKA')")
                         .arg(number));
            }
        }
        // A question of the same number in the other bank, which no load of the first may take.
        auto other = NewStyleQuestion(qsSingleCA, 2, 3, 1, QStringLiteral("BANKB"));
        other->SetTitle(QStringLiteral("other bank"));
        // Category 3 is "Bones" in BANKA and "Other bank" here, so a lookup by number without the
        // bank gives the wrong description.
        other->Categories().Add(QStringLiteral("3"));
        InsertQuestion(*other);
    }
    // The questions of the styles that are not stations, and the stations.
    QList<int> fNumbers, fStations;
};

// At each level it loads a small and a large set, compares every loaded question with a load of
// that question alone, and then compares the statements the two sets needed.
TEST_P(QuestionBatchLoad, ManyQuestionsLoadAsEachAloneInStatementsThatDoNotGrowWithThem)
{
    // Guards the comparisons below against passing on a nearly empty database: twelve numbers mean
    // at least six styles besides the stations.
    ASSERT_GE(fNumbers.size(), 12);
    ASSERT_FALSE(fStations.isEmpty());
    // With the levels the statistics imports read at.
    for (const int level : {int(llAll), int(llExamination), int(llCategories), int(llTitle), 8, 10}) {
        SCOPED_TRACE(level);
        // Index 0 belongs to the small set and index 1 to the large one, for the totals as well as
        // for the counts by statement text.
        long long statements[2] = {0, 0};
        std::map<QString, long long> profiles[2];
        // One question of every style, stations included, then two of each and a number that is not there.
        QList<int> one;
        for (int number : fNumbers + fStations)
            if (number % 2 == 1)
                one << number;
        const QList<int> all = fNumbers + fStations;
        const QList<int> sets[2] = {one, all + QList<int>{999}};
        for (int n = 0; n < 2; ++n) {
            SetStatementProfile(&profiles[n]);
            const long long before = ExecutedStatementCount();
            // The bank as a user may spell it.
            const auto loaded = TQuestionStore::LoadCurrent(QStringLiteral("banka"), sets[n], level);
            statements[n] = ExecutedStatementCount() - before;
            // Profiling stops and the total is taken before the single loads below, whose
            // statements would otherwise be counted with the set's.
            SetStatementProfile(nullptr);
            // The set with 999 must give as many questions as really exist: a missing number is
            // left out of the result, not returned as an empty question.
            EXPECT_EQ(loaded.size(), std::size_t(n == 0 ? one.size() : all.size()));
            EXPECT_EQ(loaded.count(999), 0u);
            for (const auto &[number, question] : loaded) {
                SCOPED_TRACE(number);
                // Within this loop "one" is the question loaded alone and hides the list of
                // numbers of the same name.
                TQuestion one;
                ASSERT_TRUE(one.PartialLoadFromDatabase(QStringLiteral("BANKA"), number, level, -1));
                const QString described = Described(*question);
                EXPECT_EQ(described, Described(one));
                // The tree's nodes are in it as the question files them.
                if (level == llAll && question->Style() == qsExtended) {
                    // The numbers come from AddStemStats: the second sitting gives 10 * 2 + o for
                    // options 0 to 2 of the last stem.
                    EXPECT_TRUE(described.contains(QStringLiteral("stem 2 options 0:20 1:21 2:22")))
                        << described.toStdString();
                }
                if (level == llAll && question->Style() == qsOSCE) {
                    EXPECT_TRUE(described.contains(QStringLiteral("response 1 '")) &&
                                described.contains(QStringLiteral("special 0 scale 0,5")) &&
                                described.contains(QStringLiteral("sheet 0 item 0 responses 0:10")))
                        << described.toStdString();
                }
                if (level == llAll && number == 3) {
                    // Question 3 has no categories of its own, since 3 % 4 picks the empty list,
                    // so this path can only come from the category of its first item.
                    EXPECT_TRUE(described.contains(QStringLiteral("[Anatomy,Hand,Bones]"))) << described.toStdString();
                    EXPECT_TRUE(described.contains(QStringLiteral("objective Scaphoid 2/100")))
                        << described.toStdString();
                }
            }
        }
        // Every table of every style read once for all of them: twice the questions, the same statements.
        QString grown;
        // Looking up a statement that the small set did not run adds it with count 0, so it is
        // listed as "0 then n". The list only explains a failure; the check itself compares the
        // totals.
        for (const auto &[sql, count] : profiles[1])
            if (count != profiles[0][sql])
                grown += QStringLiteral("%1 then %2 x %3\n").arg(profiles[0][sql]).arg(count).arg(sql.left(200));
        EXPECT_EQ(statements[0], statements[1]) << all.size() << " questions; grown:\n" << grown.toStdString();
    }
}

// LoadEach fills objects that the caller made and keyed, whereas LoadCurrent returns new ones.
TEST_P(QuestionBatchLoad, QuestionsOfSeveralBanksAreEachReadInPlaceUnderTheirOwnKey)
{
    // The same number in two banks, and a number that is not there, which stays unread.
    TQuestion a(QStringLiteral("BANKA"), -1, 1), b(QStringLiteral("bankb"), -1, 1), c(QStringLiteral("BANKA"), -1, 3),
        missing(QStringLiteral("BANKA"), -1, 999);
    // The result counts the questions read: of the five entries, the null pointer is passed over
    // and number 999 is not found, which leaves 3.
    EXPECT_EQ(TQuestionStore::LoadEach({&a, &b, &c, &missing, nullptr}, llAll), 3);
    for (TQuestion *q : {&a, &b, &c}) {
        SCOPED_TRACE(q->BankName().toStdString() + " " + std::to_string(q->Number()));
        EXPECT_TRUE(q->IsLoaded());
        // No table stays attached to a question after a batch load.
        EXPECT_EQ(q->Table(), nullptr);
        TQuestion one;
        ASSERT_TRUE(one.PartialLoadFromDatabase(q->BankName(), q->Number(), llAll, -1));
        EXPECT_EQ(Described(*q), Described(one));
    }
    // Questions a and b both have number 1, so title and category show that each was matched by
    // bank as well as by number, even with the bank in lower case.
    EXPECT_EQ(b.Title(), QStringLiteral("other bank"));
    EXPECT_EQ(b.FullCategories().Count(), 1);
    EXPECT_EQ(b.FullCategories().Items(0)->Description(), QStringLiteral("Other bank"));
    EXPECT_FALSE(missing.IsLoaded());
}

// First measures one load of all the questions as the yardstick, then loads the same questions
// singly through TQuestionSets and compares both the contents and the cost.
TEST_P(QuestionBatchLoad, AWalkLoadingQuestionsOneAfterAnotherTakesThemFromSetsReadOnce)
{
    long long before = ExecutedStatementCount();
    const auto together = TQuestionStore::LoadCurrent(QStringLiteral("BANKA"), fNumbers, llAll);
    const long long inOne = ExecutedStatementCount() - before;
    ASSERT_EQ(together.size(), std::size_t(fNumbers.size()));

    // The sets are told the level and all the numbers before the first Load, so that one read can
    // cover many questions of the coming walk.
    TQuestionSets sets(llAll);
    for (int number : fNumbers)
        sets.Add(QStringLiteral("banka"), number);
    sets.Add(QStringLiteral("BANKA"), 999);
    // Counting restarts after the numbers are added, so the difference below is the cost of the
    // Load calls alone.
    before = ExecutedStatementCount();
    for (int number : fNumbers) {
        SCOPED_TRACE(number);
        TQuestion walked;
        ASSERT_TRUE(sets.Load(walked, QStringLiteral("BANKA"), number, llAll));
        EXPECT_EQ(walked.Table(), nullptr);
        EXPECT_EQ(Described(walked), Described(*together.at(number)));
    }
    EXPECT_LE(ExecutedStatementCount() - before, inOne) << "the walk reads what the load of all of them reads";

    // What the sets do not hold is for the caller to read: not there, not named, another bank or level.
    TQuestion other;
    // Number 999 was added but has no row, the station was not added, BANKB was not named, and the
    // last number was added for another level. Each gives false, and the question passed in stays
    // unloaded.
    EXPECT_FALSE(sets.Load(other, QStringLiteral("BANKA"), 999, llAll));
    EXPECT_FALSE(sets.Load(other, QStringLiteral("BANKA"), fStations.first(), llAll));
    EXPECT_FALSE(sets.Load(other, QStringLiteral("BANKB"), 1, llAll));
    EXPECT_FALSE(sets.Load(other, QStringLiteral("BANKA"), fNumbers.first(), llExamination));
    EXPECT_FALSE(other.IsLoaded());
}

} // namespace

// A TEST_P suite runs only through an instantiation, which supplies the parameter values.
TH_INSTANTIATE_DB_TEST(QuestionBatchLoad);
