// A stored rich text or picture whose compressed data is damaged, on both backends: the question still loads with
// that field empty, the field is named, a save keeps the stored bytes until the field is given a new value, and a
// question list still shows the question.
#include "model/DamagedFields.h"
#include "model/DisplayQuestion.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/SWAQuestion.h"
#include "tests/model/OSCEStationTestSupport.h"
#include "tests/model/StyleTestSupport.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

namespace
{

// The tag of a compressed value followed by bytes that are no zlib stream.
const QByteArray Damaged = QByteArray("OVV1") + QByteArray::fromHex("00000400deadbeef0102030405");

// Damage overwrites one stored value and Stored reads the raw bytes back, both by plain SQL past
// the model's own reading and writing, so a test sees what the table really holds. Both pick the
// row by bank BANKA and fNumber, which must therefore match the question before either is called.
class DamagedField : public QuestionDbTest
{
protected:
    void Damage(const QString &table, const QString &column, const QString &where)
    {
        // Table, column and condition go into the statement text because names cannot be bound.
        // The bytes and the number are bound in the order of the question marks.
        Sql(QStringLiteral("UPDATE [dbo].[%1] SET [%2] = ? WHERE [bank] = 'BANKA' AND [qnnumber] = ? AND %3")
                .arg(table, column, where),
            {Damaged, fNumber});
    }
    QByteArray Stored(const QString &table, const QString &column, const QString &where)
    {
        QSqlQuery q = Sql(QStringLiteral("SELECT [%2] FROM [dbo].[%1] WHERE [bank] = 'BANKA' AND [qnnumber] = ? "
                                         "AND %3")
                              .arg(table, column, where),
                          {fNumber});
        // The marker keeps a missing row apart from an empty or NULL value, so a failed comparison
        // tells which of the two happened.
        return q.next() ? q.value(0).toByteArray() : QByteArray("<no row>");
    }
    // Saved the way the question editor's caller saves: through a copy of the edited question.
    void SaveThroughCopy(TQuestion &q)
    {
        TQuestion saving;
        // The copy has to take over the list of damaged fields along with the content. Without it
        // the save would see only an empty field and write that over the stored bytes.
        saving.Assign(&q);
        auto table = QuestionTable(QStringLiteral("BANKA"), q.Number());
        // The row must be in edit mode before the question writes its fields to it.
        table->Edit();
        saving.PartialSaveToFile(table.get(), 999);
        // The recordset was declared after the copy and so is destroyed first. Detaching it keeps
        // the copy from holding a pointer to a recordset that is gone.
        saving.SetTable(nullptr);
    }
    // The question the damage goes into.
    int fNumber = 5;
};

TEST_P(DamagedField, TheQuestionLoadsWithoutTheDamagedFieldsAndASaveKeepsTheirStoredBytes)
{
    // Two languages with three options each leave an intact neighbour for every damaged value, so
    // the checks below can show that nothing but the damaged values was lost.
    auto original = MakeSCAQuestion(QStringLiteral("BANKA"), 2, 3, 1);
    original->SetNumber(5);
    InsertQuestion(*original);
    // One value is damaged at each level: the feedback of the whole question in language 0, and
    // the text of the middle option in language 1.
    Damage("sca", "feedback", "[language] = 0");
    Damage("scait", "text", "[language] = 1 AND [itemnumber] = 1");

    auto q = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(q->IsLoaded());
    // The question stays open for editing; damage alone does not make it read-only.
    EXPECT_FALSE(q->ReadOnly());
    ASSERT_EQ(q->Texts().size(), 2u);
    EXPECT_EQ(q->Title(), QStringLiteral("Anatomy of the hand"));
    EXPECT_EQ(q->Keywords().Count(), 0);
    EXPECT_EQ(PlainText(q->Text(0)->Text()), QStringLiteral("Which bone is lateral? (0)"));
    EXPECT_TRUE(q->Text(0)->Feedback().isEmpty());
    EXPECT_EQ(PlainText(q->Text(1)->Feedback()), QStringLiteral("Radius"));
    EXPECT_EQ(PlainText(q->Text(1)->GetItem(0)->Text()), QStringLiteral("Option 0/1"));
    EXPECT_TRUE(q->Text(1)->GetItem(1)->Text().isEmpty());
    EXPECT_EQ(PlainText(q->Text(1)->GetItem(2)->Text()), QStringLiteral("Option 2/1"));
    EXPECT_EQ(PlainText(q->Text(0)->GetItem(1)->Text()), QStringLiteral("Option 1/0"));
    EXPECT_EQ(q->Text(0)->Stats().size(), 1u);

    // The fields are listed as they were met in loading, the question's own text first and the
    // option after it.
    ASSERT_EQ(q->DamagedFields().Count(), 2);
    const TDamagedField &feedback = q->DamagedFields().Fields()[0];
    EXPECT_EQ(feedback.Table, QStringLiteral("sca"));
    EXPECT_EQ(feedback.Column, QStringLiteral("feedback"));
    EXPECT_EQ(feedback.Bank, QStringLiteral("BANKA"));
    EXPECT_EQ(feedback.Number, 5);
    // Version -1 is the current version of a question, as in the tables.
    EXPECT_EQ(feedback.Version, -1);
    EXPECT_EQ(feedback.Language, 0);
    // In Item, Option and Response, -1 means that the value does not belong to that level.
    // Feedback of the whole question therefore has item -1, and the option text below has item 1.
    EXPECT_EQ(feedback.Item, -1);
    const TDamagedField &item = q->DamagedFields().Fields()[1];
    EXPECT_EQ(item.Table, QStringLiteral("scait"));
    EXPECT_EQ(item.Column, QStringLiteral("text"));
    EXPECT_EQ(item.Language, 1);
    EXPECT_EQ(item.Item, 1);
    EXPECT_EQ(item.Option, -1);

    // An edit elsewhere is saved; the damaged values stay as they were stored.
    q->SetTitle(QStringLiteral("Renamed"));
    // This option lives in the same table as the damaged one, so the save has to write rows of
    // scait and still leave the damaged value alone.
    q->Text(0)->GetItem(0)->SetText(Rtf(QStringLiteral("Edited option")));
    SaveThroughCopy(*q);
    EXPECT_EQ(Stored("sca", "feedback", "[language] = 0"), Damaged);
    EXPECT_EQ(Stored("scait", "text", "[language] = 1 AND [itemnumber] = 1"), Damaged);
    auto again = LoadQuestion(QStringLiteral("BANKA"), 5);
    ASSERT_TRUE(again->IsLoaded());
    EXPECT_EQ(again->Title(), QStringLiteral("Renamed"));
    EXPECT_EQ(PlainText(again->Text(0)->GetItem(0)->Text()), QStringLiteral("Edited option"));
    EXPECT_EQ(PlainText(again->Text(1)->Feedback()), QStringLiteral("Radius"));
    // The stored bytes are still damaged, so a fresh load finds and lists both again.
    EXPECT_EQ(again->DamagedFields().Count(), 2);

    // A new value replaces the damaged one; a reload lists only what is still damaged.
    again->Text(1)->GetItem(1)->SetText(Rtf(QStringLiteral("Repaired")));
    SaveThroughCopy(*again);
    auto repaired = LoadQuestion(QStringLiteral("BANKA"), 5);
    EXPECT_EQ(PlainText(repaired->Text(1)->GetItem(1)->Text()), QStringLiteral("Repaired"));
    ASSERT_EQ(repaired->DamagedFields().Count(), 1);
    EXPECT_EQ(repaired->DamagedFields().Fields()[0].Column, QStringLiteral("feedback"));
    // The feedback got no new value and comes through the second save unchanged as well.
    EXPECT_EQ(Stored("sca", "feedback", "[language] = 0"), Damaged);
}

TEST_P(DamagedField, AnyStoredRichTextOrPictureOfAQuestionIsNamedAndKept)
{
    // One place where a question stores rich text or a picture. Make builds a question that has
    // such a value, Table, Column and Where find its row for the damage, and Value and Set reach
    // the same value through the model.
    struct TCase {
        const char *Name;
        std::function<std::unique_ptr<TQuestion>()> Make;
        const char *Table;
        const char *Column;
        const char *Where;
        // The place that the damage report must name, with -1 for each level that does not apply.
        int Item, Option, Response;
        // The field as the question holds it, and setting it.
        std::function<QByteArray(const TQuestion &)> Value;
        std::function<void(TQuestion &, const QByteArray &)> Set;
    };
    const std::vector<TCase> cases = {
        {"hotspot picture",
         [] {
             auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
             // With a hotspot set, the value that Text() returns is stored in the image column
             // instead of the text column, so this case damages image.
             dynamic_cast<TSCAItem *>(q->Text(0)->GetItem(1))->SetHotspot(QRect(QPoint(1, 2), QPoint(30, 40)));
             return q;
         },
         "scait", "image", "[itemnumber] = 1", 1, -1, -1,
         [](const TQuestion &q) { return q.Text(0)->GetItem(1)->Text(); },
         [](TQuestion &q, const QByteArray &v) { q.Text(0)->GetItem(1)->SetText(v); }},
        {"model answer of a part",
         [] {
             auto q = NewStyleQuestion(qsEssay, 1, 2);
             for (int i = 0; i < 2; ++i)
                 ItemOf<TEssayItem>(q->Text(0), i)->SetAnswer(Rtf(QStringLiteral("Answer %1").arg(i)));
             return q;
         },
         "essayit", "answer", "[itemnumber] = 0", 0, -1, -1,
         [](const TQuestion &q) { return ItemOf<TEssayItem>(q.Text(0), 0)->Answer(); },
         [](TQuestion &q, const QByteArray &v) { ItemOf<TEssayItem>(q.Text(0), 0)->SetAnswer(v); }},
        {"model answer of a short answer",
         [] {
             auto q = NewStyleQuestion(qsShortEssay, 1, 0);
             TextOf<TSWAQuestion>(*q)->SetAnswer(Rtf(QStringLiteral("The answer")));
             return q;
         },
         "swa", "answer", "[language] = 0", -1, -1, -1,
         [](const TQuestion &q) { return TextOf<TSWAQuestion>(q)->Answer(); },
         [](TQuestion &q, const QByteArray &v) { TextOf<TSWAQuestion>(q)->SetAnswer(v); }},
        {"option of extended matching",
         [] {
             auto q = NewStyleQuestion(qsExtended, 1, 1);
             // Option numbers count from 0 in the table: optnumber 2 is the third option,
             // Options()[2].
             for (int o = 0; o < 3; ++o) {
                 auto option = std::make_unique<TEMOption>();
                 option->CreateOption(o + 1);
                 option->SetText(Rtf(QStringLiteral("Option %1").arg(o)));
                 TextOf<TEMQuestion>(*q)->Options().push_back(std::move(option));
             }
             return q;
         },
         "emop", "text", "[optnumber] = 2", -1, 2, -1,
         [](const TQuestion &q) { return TextOf<TEMQuestion>(q)->Options()[2]->Text(); },
         [](TQuestion &q, const QByteArray &v) { TextOf<TEMQuestion>(q)->Options()[2]->SetText(v); }},
        {"response of a station item",
         [] {
             auto q = MakeStationQuestion(1, 5);
             // With a single item, responseno 1 picks exactly one row. A second item with two
             // responses would have its row damaged too.
             TOSCEItem &item = AddItem(*TextOf<TOSCEStation>(*q), QStringLiteral("Takes a history"));
             item.Responses().push_back(MakeResponse({"1"}, 0, QStringLiteral("Asks")));
             item.Responses().push_back(MakeResponse({"1"}, 0, QStringLiteral("Listens")));
             return q;
         },
         "osceresp", "text", "[responseno] = 1", 0, -1, 1,
         [](const TQuestion &q) { return TextOf<TOSCEStation>(q)->Item(0)->Responses()[1]->Text(); },
         [](TQuestion &q, const QByteArray &v) { TextOf<TOSCEStation>(q)->Item(0)->Responses()[1]->SetText(v); }},
    };
    // The cases use the numbers from 11 on, one question each, so a row left damaged by one case
    // is not read by the next.
    fNumber = 10;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ++fNumber;
        auto made = c.Make();
        made->SetNumber(fNumber);
        made->SetTitle(QStringLiteral("Case %1").arg(fNumber));
        InsertQuestion(*made);
        // Loaded before the damage, as the reference that the damaged load is compared with below.
        auto intact = LoadQuestion(QStringLiteral("BANKA"), fNumber);
        ASSERT_TRUE(intact->IsLoaded());
        EXPECT_TRUE(intact->DamagedFields().IsEmpty());
        Damage(c.Table, c.Column, c.Where);

        auto q = LoadQuestion(QStringLiteral("BANKA"), fNumber);
        ASSERT_TRUE(q->IsLoaded());
        EXPECT_EQ(q->Title(), QStringLiteral("Case %1").arg(fNumber));
        EXPECT_TRUE(c.Value(*q).isEmpty());
        ASSERT_EQ(q->DamagedFields().Count(), 1);
        const TDamagedField &f = q->DamagedFields().Fields()[0];
        EXPECT_EQ(f.Table, QString::fromLatin1(c.Table));
        EXPECT_EQ(f.Column, QString::fromLatin1(c.Column));
        EXPECT_EQ(f.Item, c.Item);
        EXPECT_EQ(f.Option, c.Option);
        EXPECT_EQ(f.Response, c.Response);
        // The rest is as stored: the intact load with the damaged field emptied compares equal.
        EXPECT_FALSE(c.Value(*intact).isEmpty());
        c.Set(*intact, QByteArray());
        EXPECT_TRUE(q->Compare(intact.get()));

        // Nothing was edited, so this save shows that even an untouched question does not write
        // its empty field over the stored bytes.
        SaveThroughCopy(*q);
        EXPECT_EQ(Stored(c.Table, c.Column, c.Where), Damaged);
    }
}

TEST_P(DamagedField, ReadOutsideAQuestionLoadStillRaises)
{
    auto original = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
    original->SetNumber(5);
    InsertQuestion(*original);
    Damage("scait", "text", "[itemnumber] = 0");
    TRecordset rs;
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[scait] WHERE [itemnumber] = 0"));
    rs.Open();
    ASSERT_FALSE(rs.IsEmpty());
    EXPECT_THROW(ReadDamageableBlob(rs, *rs.FieldByName(QStringLiteral("text"))), EReadError)
        << "without a question that keeps the stored value, a damaged value is never read as an empty one";
    TDamagedFields fields;
    {
        // The recorder works through its lifetime. While it exists, a damaged value is read as
        // empty and noted in fields; once the block ends, the same read raises again.
        TDamagedFieldRecorder recorder(fields);
        EXPECT_TRUE(ReadDamageableBlob(rs, *rs.FieldByName(QStringLiteral("text"))).isEmpty());
    }
    ASSERT_EQ(fields.Count(), 1);
    // The raw bytes are kept with the note, so the value is not lost although the reader got an
    // empty one.
    EXPECT_EQ(fields.Fields()[0].Stored.toByteArray(), Damaged);
    EXPECT_THROW(ReadDamageableBlob(rs, *rs.FieldByName(QStringLiteral("text"))), EReadError);
}

TEST_P(DamagedField, AQuestionListShowsAQuestionWithDamagedFeedback)
{
    for (int number : {4, 5, 6}) {
        auto q = MakeSCAQuestion(QStringLiteral("BANKA"), 1, 2, 0);
        q->SetNumber(number);
        q->SetStatus(qstActive);
        InsertQuestion(*q);
    }
    // fNumber is still 5, so of the three questions only the middle one is damaged and both
    // neighbours must keep their feedback.
    Damage("sca", "feedback", "[language] = 0");
    TDisplayQuestionList list;
    list.SetBankName(QStringLiteral("BANKA"));
    TDisplayQuestionOptions options;
    options.Include(dqoDetails);
    options.Include(dqoFeedback);
    // All three questions are counted: a damaged detail does not drop a question from the list.
    ASSERT_EQ(list.Fill(options), 3);
    ASSERT_NE(list.Find(QStringLiteral("BANKA"), 5), nullptr);
    EXPECT_EQ(list.Find(QStringLiteral("BANKA"), 5)->GetColumnText(QStringLiteral("feedback")), QString());
    EXPECT_EQ(list.Find(QStringLiteral("BANKA"), 4)->GetColumnText(QStringLiteral("feedback")),
              QStringLiteral("Radius"));

    // Without the feedback in the fill, a grid reads it when it shows the column.
    TDisplayQuestionList plain;
    plain.SetBankName(QStringLiteral("BANKA"));
    ASSERT_EQ(plain.Fill(TDisplayQuestionOptions()), 3);
    EXPECT_EQ(plain.Find(QStringLiteral("BANKA"), 5)->GetColumnText(QStringLiteral("feedback")), QString());
    EXPECT_EQ(plain.Find(QStringLiteral("BANKA"), 6)->GetColumnText(QStringLiteral("feedback")),
              QStringLiteral("Radius"));
}

TEST(DamagedFieldPlaces, RemovedAndExchangedEntriesKeepTheirDamagedValues)
{
    TDamagedFields fields;
    // The entries agree in table and column and leave bank, number and version at their defaults,
    // so only language, item and option tell two places apart.
    const auto add = [&](int language, int item, int option) {
        TDamagedField f;
        f.Table = QStringLiteral("t");
        f.Column = QStringLiteral("text");
        f.Language = language;
        f.Item = item;
        f.Option = option;
        fields.Add(f);
    };
    add(0, 1, -1);
    add(0, 3, -1);
    add(1, 3, -1);
    add(0, -1, 2);
    add(0, 1, -1);
    ASSERT_EQ(fields.Count(), 4) << "one place is listed once";
    const auto items = [&](int language) {
        QList<int> result;
        for (const TDamagedField &f : fields.Fields())
            if (f.Language == language && f.Item >= 0)
                result << f.Item;
        return result;
    };
    // Removing an item drops its entry and moves the ones behind it down by one: language 0 goes
    // from items 1 and 3 to item 2 alone.
    fields.ItemRemoved(0, 1);
    EXPECT_EQ(items(0), QList<int>({2}));
    EXPECT_EQ(items(1), QList<int>({3})) << "another language's items stay";
    // Nothing is noted for item 1 at this point, so the exchange just moves the entry from 2 to 1.
    fields.ItemsExchanged(0, 2, 1);
    EXPECT_EQ(items(0), QList<int>({1}));
    // The entry of option 2 moves to 0. Removing option 1 then leaves it there, since it stands
    // before the removed one.
    fields.OptionsExchanged(0, 2, 0);
    fields.OptionRemoved(0, 1);
    ASSERT_EQ(fields.Count(), 3);
    EXPECT_EQ(fields.Fields().back().Option, 0);
    // This time the entry's own option is removed, and the entry goes with it. Two item entries
    // are left, one for each language.
    fields.OptionRemoved(0, 0);
    ASSERT_EQ(fields.Count(), 2);
    // A copy, because Remove changes the list that a reference would point into.
    TDamagedField replaced = fields.Fields()[0];
    fields.Remove(replaced);
    ASSERT_EQ(fields.Count(), 1);
    EXPECT_FALSE(fields.Find(replaced));
}

// Runs the fixture's tests on each backend. The DamagedFieldPlaces test works on the list alone
// and needs no database.
TH_INSTANTIATE_DB_TEST(DamagedField);

} // namespace
