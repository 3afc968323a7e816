#pragma once
// Examinations over banks and questions made through the model, on both backends: the fixture and helpers of
// the examination model's tests and of the windows' above it.
#include "data/Recordset.h"
#include "data/ShowType.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStation.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "tests/model/BankTestSettings.h"
#include "tests/model/StyleTestSupport.h"

#include <memory>
#include <vector>

inline std::unique_ptr<TRecordset> TableRows(const QString &table, const QString &condition = {},
                                             const TSqlParams &params = {})
{
    auto rs = std::make_unique<TRecordset>();
    rs->SetCommandType(cmdText);
    rs->SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1]%2 ORDER BY [rid]")
                           .arg(table, condition.isEmpty() ? QString() : " WHERE " + condition));
    rs->SetParams(params);
    rs->SetUpdateTable(table);
    rs->Open();
    return rs;
}

// The settings the examination tests run with, also for a helper process working on a test's database.
inline void UseExamTestDefaults()
{
    Defaults->Languages = 1;
    Defaults->Language = 0;
    Defaults->ObjectivesTable = false;
    Defaults->ExamLabel = QStringLiteral("Exam");
}

class ExamDbTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        fSettings = std::make_unique<TScopedTestSettings>(Db().connectionName());
        UseExamTestDefaults();
        TovTable banks(dtADO);
        banks.SetTableName(QStringLiteral("banks"));
        for (const char *name : {"BANKA", "BANKB"}) {
            TBank bank;
            bank.SetFileName(QLatin1String(name));
            bank.SetName(QStringLiteral("Bank %1").arg(QLatin1String(name)));
            bank.SetStatus(bsActive);
            bank.SetCorrectScore(2);
            bank.SetIncorrectScore(4);
            bank.SetVoidScore(1);
            bank.SaveBank(&banks);
        }
    }
    void TearDown() override
    {
        fSettings.reset();
        SchemaDbTest::TearDown();
    }

    // A bank question of the style with the given items, stored through the model.
    std::unique_ptr<TQuestion> StoreQuestion(TQuestionStyle style, int number, int items,
                                             const QString &bank = QStringLiteral("BANKA"))
    {
        auto q = NewStyleQuestion(style, 1, items, number, bank);
        q->SetTitle(QStringLiteral("Question %1").arg(number));
        q->SetStatus(qstActive);
        if (auto *em = TextOf<TEMQuestion>(*q)) {
            for (int i = 0; i < items; ++i)
                em->Stem(i)->SetText(Rtf(QStringLiteral("Stem %1 of question %2").arg(i).arg(number)));
        }
        InsertQuestion(*q);
        return q;
    }
    void Select(TQuestion &q, std::initializer_list<int> items)
    {
        for (int i : items)
            dynamic_cast<TItem *>(q.Text(0)->GetItem(i))->SetExamStatus(estSelected);
    }

    // A stored examination of the style.
    std::unique_ptr<TExam> StoreExam(int examNo, TQuestionStyle style = qsNone)
    {
        fExamRows = TableRows(QStringLiteral("exams"));
        auto exam = std::make_unique<TExam>(fExamRows.get());
        exam->SetExamNo(examNo);
        exam->SetName(QStringLiteral("Finals %1").arg(examNo));
        exam->SetStyle(style);
        fExamRows->Append();
        exam->SaveToFile();
        return exam;
    }
    // Places the bank question at a position of a version of the examination.
    void Place(TExam &exam, TQuestion &q, int position, int version = -1, bool test = false)
    {
        auto rows = TableRows(QStringLiteral("examqn"), QStringLiteral("[examno] = :e"), {{":e", exam.ExamNo()}});
        TExamQn qn(rows.get());
        qn.SetCurrentExam(&exam);
        qn.AssignBankQn(position, q.BankName(), &q);
        qn.SetVersion(version);
        qn.SetTestQn(test);
        rows->Append();
        qn.SaveToFile();
    }
    // "examqnno:bankqnno:bankitemno" of a version's rows, in number order.
    QStringList QuestionRows(int examNo, int version)
    {
        QSqlQuery q = Sql("SELECT [examqnno], [bankqnno], [bankitemno], [exqnno] FROM [dbo].[examqn] "
                          "WHERE [examno] = ? AND [version] = ? ORDER BY [examqnno]",
                          {examNo, version});
        QStringList out;
        while (q.next()) {
            EXPECT_EQ(q.value(3).toInt(), q.value(0).toInt() % 10000);
            out << QStringLiteral("%1:%2:%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
        }
        return out;
    }
    // "examno:examorder" of a manifest's stored examination rows, in delivery order.
    QStringList ManifestExamRows(int manifestNo)
    {
        QSqlQuery q = Sql("SELECT [examno], [examorder] FROM [dbo].[manifestex] WHERE [manifestno] = ? ORDER BY "
                          "[examorder]",
                          {manifestNo});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
        return out;
    }
    // "examqnno.itemno" of a version's item rows.
    QStringList ItemRows(int examNo, int version)
    {
        QSqlQuery q = Sql("SELECT [examqnno], [itemno] FROM [dbo].[examitem] WHERE [examno] = ? AND [version] = ? "
                          "ORDER BY [examqnno], [itemno]",
                          {examNo, version});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1.%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
        return out;
    }
    int Count(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = Sql(sql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // From now on audit lines are written, with the default labels, and land in AuditLines; AuditPlaces gets
    // "bank name|examination number" of each.
    void RecordAudit()
    {
        Defaults->AuditEnabled = true;
        Defaults->BankLabel = "Bank";
        Defaults->QuestionLabel = "Question";
        Defaults->AuditHook = [this](const QString &text, const QString &, const QString &bank, int examNo) {
            AuditLines << text;
            AuditPlaces << QStringLiteral("%1|%2").arg(bank).arg(examNo);
        };
    }

    std::unique_ptr<TScopedTestSettings> fSettings;
    std::unique_ptr<TRecordset> fExamRows;
    QStringList AuditLines, AuditPlaces;
};
