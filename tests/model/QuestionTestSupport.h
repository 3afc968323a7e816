/*
 * Builds single correct answer questions with predictable contents, stores them as new rows and
 * loads them back. A test usually calls MakeSCAQuestion, sets a number, passes the question to
 * InsertQuestion and compares what LoadQuestion returns. The fixture QuestionDbTest supplies the
 * bank rows these steps refer to. The helpers share the global Defaults: MakeSCAQuestion
 * overwrites its language count, and the fixture resets it before each database test.
 */
#pragma once
// Building and storing single correct answer questions for the model tests.
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "richtext/RichDocument.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/dbsupport/OtherSession.h"

#include <QSqlQuery>
#include <memory>

// Texts are held as RTF bytes, so tests write them through this function and compare them through
// PlainText, its reverse.
inline QByteArray Rtf(const QString &text)
{
    TRichDocument doc;
    doc.SetText(text);
    return doc.SaveRtf();
}

inline QString PlainText(const QByteArray &stream)
{
    TRichDocument doc;
    doc.LoadFromStream(stream);
    return doc.Text();
}

// A question record of one bank, positioned on the key (empty for a new question).
inline std::unique_ptr<TRecordset> QuestionTable(const QString &bank, int number, int version = -1)
{
    auto rs = std::make_unique<TRecordset>();
    rs->SetCommandType(cmdText);
    rs->SetCommandText(
        QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [number] = :n AND [version] = :v"));
    rs->SetParams({{QStringLiteral(":b"), bank}, {QStringLiteral(":n"), number}, {QStringLiteral(":v"), version}});
    // The recordset is opened from free SQL text, so the table that receives its changes is named
    // separately.
    rs->SetUpdateTable(QStringLiteral("qn"));
    rs->Open();
    return rs;
}

inline std::unique_ptr<TSCAQnStats> MakeStats(int testNo, TDateTime date, int cands, float mean, const QString &filter,
                                              int options)
{
    auto s = std::make_unique<TSCAQnStats>();
    s->SetTestNo(testNo);
    s->SetTestDate(date);
    s->SetTestName(QStringLiteral("Test %1").arg(testNo));
    s->SetNoOfCands(cands);
    s->SetMean(mean);
    // NaN marks a value as not set; a test that needs a standard deviation or point biserial sets
    // its own.
    s->SetStdDev(NAN);
    s->SetFilter(filter);
    s->SetAnswer(2);
    s->SetFacility(mean);
    s->SetItemDisc(0.25f);
    s->SetPointBiser(NAN);
    // Pentiles are numbered 1 to 5, and any other index raises. The values run from 0.1 to 0.5.
    for (int p = 1; p <= 5; ++p)
        s->SetPentiles(p, 0.1f * float(p));
    for (int i = 0; i < options; ++i) {
        auto it = std::make_unique<TSCAItemStats>();
        it->SetItemNo(i);
        it->SetCandCount(cands);
        // Option rows are read back by the filter of their record, so both must carry the same
        // one.
        it->SetFilter(filter);
        // The item number counts from zero and the response from one: the second option has item
        // number 1 and response 2.
        it->SetThisResp(i + 1);
        it->SetTopThird(i);
        it->SetTestMean(float(i) / 2);
        it->SetTestPCMean(NAN);
        it->SetItemDisc(0.1f);
        s->Items().push_back(std::move(it));
    }
    return s;
}

// A new question of the bank: languages texts with the given options and statistics records (in language 0;
// every language carries a copy, as a load gives them).
inline std::unique_ptr<TQuestion> MakeSCAQuestion(const QString &bank, int languages, int options, int statsRecords)
{
    // Has to be set before CreateQuestion, which makes the texts that the loop below fetches by
    // language.
    Defaults->Languages = languages;
    auto q = std::make_unique<TQuestion>();
    q->SetBankName(bank);
    q->SetStyle(qsSingleCA);
    TQuestionBankDefaults defaults;
    defaults.DefaultNoItems = options;
    q->CreateQuestion(&defaults);
    q->SetTitle(QStringLiteral("Anatomy of the hand"));
    q->SetCreator(QStringLiteral("anna"));
    q->SetCreatedDate(EncodeDateTime(2025, 3, 3, 14, 5, 0, 0));
    q->SetComments(QStringLiteral("first draft"));
    for (int k = 0; k < languages; ++k) {
        auto *t = dynamic_cast<TSCAQuestion *>(q->Text(k));
        t->SetText(Rtf(QStringLiteral("Which bone is lateral? (%1)").arg(k)));
        t->SetFeedback(Rtf(QStringLiteral("Radius")));
        // The answer counts from one, so 2 means the option at index 1, "Option 1/0" in language
        // 0.
        t->SetAnswer(2);
        t->SetCorrect(1.5f);
        t->SetPassMark(0.5f);
        for (int i = 0; i < options; ++i) {
            auto *item = dynamic_cast<TSCAItem *>(t->GetItem(i));
            item->SetText(Rtf(QStringLiteral("Option %1/%2").arg(i).arg(k)));
            item->Keywords().Add(QStringLiteral("opt%1").arg(i));
        }
        // The remainders keep the month within 1 to 12 and the day within 1 to 28, valid in every
        // month. Record 0 is dated 1 January 2024, record 1 is 2 February, and record 12 is 13
        // January again in 2024.
        for (int s = 0; s < statsRecords; ++s)
            t->Stats().push_back(
                MakeStats(s + 1, EncodeDate(2024, 1 + s % 12, 1 + s % 28), 10 + s, 0.5f, QString(), options));
    }
    return q;
}

// Inserts the question as a new row of its bank and saves everything.
inline void InsertQuestion(TQuestion &q, int level = 999)
{
    // A question without a number is looked up as 0, so that no stored row is matched before the
    // append.
    auto table = QuestionTable(q.BankName(), q.Number() < 1 ? 0 : q.Number(), q.Version());
    table->Append();
    q.PartialSaveToFile(table.get(), level);
    // The recordset ends with this function, so the question must not keep a pointer to it.
    q.SetTable(nullptr);
}

inline std::unique_ptr<TQuestion> LoadQuestion(const QString &bank, int number, int level = 999)
{
    auto q = std::make_unique<TQuestion>(bank, -1, number);
    q->PartialLoadFromDatabase(bank, number, level, -1);
    return q;
}

// Reads the first column of the first row. A result of -1 means the query gave no row, which keeps
// it apart from a count of 0.
inline int CountRows(QSqlDatabase &db, const QString &bracketSql, const TSqlParams &params = {})
{
    QSqlQuery q = ExecSql(db, bracketSql, params);
    return q.next() ? q.value(0).toInt() : -1;
}

class QuestionDbTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // inserts would run with no database ready.
        if (IsSkipped())
            return;
        for (const char *bank : {"BANKA", "BANKB"})
            Exec(QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('%1', 'Bank')")
                     .arg(QLatin1String(bank)));
        // Tests change these global values, so each one starts from one language, language 0 and
        // no objectives table.
        Defaults->Languages = 1;
        Defaults->Language = 0;
        Defaults->ObjectivesTable = false;
    }
};
