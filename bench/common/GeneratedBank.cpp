#include "bench/common/GeneratedBank.h"

#include "bench/common/BulkInsert.h"

#include "data/SqlUtils.h"
#include "richtext/RichDocument.h"
#include "util/TLHVDefs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <iostream>
#include <map>
#include <memory>

namespace
{

const TQuestionStyle Styles[] = {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended,
                                 qsEssay,    qsShortEssay, qsOSCE,     qsPMP};

class TBankWriter
{
public:
    TBankWriter(QSqlDatabase &db, const QString &bank, int questions, const TGeneratedBankShape &shape);
    void Categories();
    void Objectives();
    void Question(int n, int version, TQuestionStatus status);
    // Writes the rows still gathered.
    void Flush();

private:
    QSqlDatabase &fDb;
    const QString fBank;
    const int fQuestions;
    const TGeneratedBankShape fShape;
    const QByteArray fFeedback;
    TBulkInsert fQn, fQnCat, fKwd, fLink, fObjective, fQnObjective;
    std::map<QString, std::unique_ptr<TBulkInsert>> fBase, fItems, fStats, fItemStats;
};

QByteArray Feedback()
{
    TRichDocument doc;
    doc.SetText(QStringLiteral("See the chapter on valve disease."));
    return doc.SaveRtf();
}

TBankWriter::TBankWriter(QSqlDatabase &db, const QString &bank, int questions, const TGeneratedBankShape &shape)
    : fDb(db), fBank(bank), fQuestions(questions), fShape(shape), fFeedback(Feedback()),
      fQn(db, "INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [synopsis], "
              "[created], [createdby], [userst], [flags], [course], [skill]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
              "'writer', 1, 0, 'Medicine', 'Diagnosis')"),
      fQnCat(db, "INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) "
                 "VALUES (?, ?, ?, ?, ?)"),
      fKwd(db, "INSERT INTO [dbo].[kwd] ([bank], [qnnumber], [qnversion], [keyword], [itemnumber]) VALUES "
               "(?, ?, ?, ?, -1)"),
      fLink(db, "INSERT INTO [dbo].[qnqn] ([bank], [qnnumber1], [qnversion1], [qnnumber2], [link]) VALUES "
                "(?, ?, ?, ?, ?)"),
      fObjective(db, "INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent], "
                     "[percent], [weight]) VALUES (?, ?, ?, ?, ?, ?, 1)"),
      fQnObjective(db, "INSERT INTO [dbo].[qnobjective] ([bank], [qnnumber], [qnversion], [itemnumber], "
                       "[courseref], [objlevel], [objnumber]) VALUES (?, ?, ?, -1, 1, ?, ?)")
{
    for (TQuestionStyle s : Styles) {
        const QString b = StyleTableNames[s];
        if (!fBase.count(b))
            fBase[b] = std::make_unique<TBulkInsert>(
                db, QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [language], [feedback]) "
                                   "VALUES (?, ?, ?, ?, ?)")
                        .arg(b));
        const QString it = StyleItemTableNames[s];
        if (!it.isEmpty() && !fItems.count(it))
            fItems[it] = std::make_unique<TBulkInsert>(
                db, QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [language], "
                                   "[itemnumber], [status]) VALUES (?, ?, ?, ?, ?, 0)")
                        .arg(it));
        const QString st = StyleStatsTableNames[s];
        if (!fStats.count(st)) {
            QString cols = "[bank], [qnnumber], [version], [testno], [testdate], [cands], [mean]";
            QString vals = "?, ?, ?, ?, ?, ?, ?";
            if (StatsFacilityFields[s] == QLatin1String("facility")) {
                cols += ", [facility]";
                vals += ", ?";
            }
            fStats[st] = std::make_unique<TBulkInsert>(
                db, QStringLiteral("INSERT INTO [dbo].[%1] (%2) VALUES (%3)").arg(st, cols, vals));
        }
        const QString ist = StyleItemStatsTableNames[s];
        if (!ItemStatsFacilityFields[s].isEmpty() && !fItemStats.count(ist))
            fItemStats[ist] = std::make_unique<TBulkInsert>(
                db, QStringLiteral("INSERT INTO [dbo].[%1] ([bank], [qnnumber], [version], [testno], [itemnumber], "
                                   "[cands], [facility], [pointbiser], [itemdisc]) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                   "0.2, 0.3)")
                        .arg(ist));
    }
}

// Ten areas of ten topics under the root.
void TBankWriter::Categories()
{
    TBulkInsert cat(fDb, "INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], "
                         "[description], [status]) VALUES (?, ?, ?, ?, ?, ?, 1)");
    cat.Run({fBank, 1, 0, 1, 0, "Root"});
    for (int top = 0; top < 10; ++top) {
        const int topNo = 2 + top * 11;
        cat.Run({fBank, topNo, 1, topNo, 1, QStringLiteral("Area %1").arg(top)});
        for (int sub = 1; sub <= 10; ++sub)
            cat.Run({fBank, topNo + sub, 2, topNo + sub, topNo, QStringLiteral("Topic %1.%2").arg(top).arg(sub)});
    }
    cat.Flush();
}

// Ten outcomes of ten objectives each.
void TBankWriter::Objectives()
{
    for (int top = 1; top <= 10; ++top) {
        fObjective.Run({fBank, top, QStringLiteral("Outcome %1").arg(top), 1, 0, 10.0});
        for (int sub = 1; sub <= 10; ++sub) {
            const int number = (top - 1) * 10 + sub;
            fObjective.Run({fBank, number, QStringLiteral("Objective %1.%2").arg(top).arg(sub), 2, top, 1.0});
        }
    }
}

void TBankWriter::Question(int n, int version, TQuestionStatus status)
{
    const TQuestionStyle s = Styles[n % 8];
    const QString title = version == -1 ? QStringLiteral("Question %1 on valve disease").arg(n)
                                        : QStringLiteral("Question %1 on valve disease (draft)").arg(n);
    fQn.Run({fBank, n, version, int(s), int(status), title, QStringLiteral("Synopsis %1").arg(n),
             SqlBindValue(QDateTime(QDate(2020, 1, 1), QTime(9, 0)))});
    fQnCat.Run({fBank, n, version, 3 + (n % 110) / 11 * 11 + n % 10, -1});
    fQnCat.Run({fBank, n, version, 2 + (n % 10) * 11, n % 4});
    fKwd.Run({fBank, n, version, QStringLiteral("valve")});
    fKwd.Run({fBank, n, version, QStringLiteral("kw%1").arg(n % 500)});
    fLink.Run({fBank, n, version, n % fQuestions + 1, 1 + n % 2});
    if (fShape.Objectives) {
        fQnObjective.Run({fBank, n, version, 1, 1 + n % 10});
        fQnObjective.Run({fBank, n, version, 2, 1 + n % 100});
    }
    for (int language = 0; language < fShape.Languages; ++language) {
        fBase[StyleTableNames[s]]->Run({fBank, n, version, language, fFeedback});
        if (!StyleItemTableNames[s].isEmpty())
            for (int i = 0; i < fShape.ItemsPerQuestion; ++i)
                fItems[StyleItemTableNames[s]]->Run({fBank, n, version, language, i});
    }
    const bool facilityColumn = StatsFacilityFields[s] == QLatin1String("facility");
    for (int t = 1; t <= fShape.Uses; ++t) {
        const double f = 0.3 + 0.1 * ((n + t) % 6);
        QVariantList v = {
            fBank, n, version, t, SqlBindValue(QDateTime(QDate(2021, 1 + (t - 1) % 12, 10), QTime(9, 0))), 20 + t, f};
        if (facilityColumn)
            v << f;
        fStats[StyleStatsTableNames[s]]->Run(v);
        if (!ItemStatsFacilityFields[s].isEmpty())
            for (int i = 0; i < fShape.ItemsPerQuestion; ++i)
                fItemStats[StyleItemStatsTableNames[s]]->Run({fBank, n, version, t, i, 20 + t, f});
    }
}

void TBankWriter::Flush()
{
    for (TBulkInsert *table : {&fQn, &fQnCat, &fKwd, &fLink, &fObjective, &fQnObjective})
        table->Flush();
    for (auto *tables : {&fBase, &fItems, &fStats, &fItemStats})
        for (auto &[name, table] : *tables)
            table->Flush();
}

} // namespace

void GenerateBank(QSqlDatabase &db, const QString &bank, int questions, const TGeneratedBankShape &shape)
{
    QElapsedTimer clock;
    clock.start();
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    try {
        ExecSql(db, "INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (:b, :n, 2)",
                {{":b", bank}, {":n", "Generated " + bank}});
        TBankWriter writer(db, bank, questions, shape);
        writer.Categories();
        if (shape.Objectives)
            writer.Objectives();
        for (int n = 1; n <= questions; ++n) {
            writer.Question(n, -1, qstActive);
            if (shape.EarlierVersionEvery > 0 && n % shape.EarlierVersionEvery == 0)
                writer.Question(n, 1, qstOldVersion);
        }
        writer.Flush();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
    std::cerr << "generated bank " << bank.toStdString() << " (" << questions << " questions, "
              << db.driverName().toStdString() << ") in " << clock.elapsed() / 1000.0 << " s\n";
}
