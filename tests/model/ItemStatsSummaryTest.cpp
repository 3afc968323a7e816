// The item-statistics sums the schema keeps per question and item, which a question list reads for its item means:
// after every kind of write to the item or question statistics tables (the question's own save, edits, moved and
// deleted uses, a copy into another bank, a renamed or deleted bank, a purge) and after the schema step fills them
// on an older database, a list reading them shows the same item means as one grouping the rows themselves.
#include "data/DbTransaction.h"
#include "data/Maintenance.h"
#include "data/SchemaScripts.h"
#include "model/DisplayQuestion.h"
#include "model/DisplayQuestionQuery.h"
#include "model/MTFQuestion.h"
#include "model/QuestionStore.h"
#include "model/SittingStats.h"
#include "tests/model/StyleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

const QString Subject = QStringLiteral("S");

class ItemStatsSummary : public QuestionDbTest
{
protected:
    // A multiple true/false question of three statements with two uses, saved by the question itself.
    void SaveMTFQuestion()
    {
        auto q = NewStyleQuestion(qsMultipleTF, 1, 3, 1);
        q->SetStatus(qstActive);
        auto *t = TextOf<TMTFQuestion>(*q);
        for (int use = 1; use <= 2; ++use) {
            auto s = std::make_unique<TMTFQnStats>();
            s->SetTestNo(use);
            s->SetTestDate(EncodeDate(2024, use, 1));
            s->SetNoOfCands(use == 1 ? 10 : 30);
            s->SetSubject(Subject);
            for (int i = 0; i < 3; ++i) {
                auto it = std::make_unique<TMTFItemStats>();
                it->SetItemNo(i);
                it->SetFacility(i == 2 ? 0.0f : 0.2f * float(use + i));
                it->SetPointBiser(use == 2 && i == 1 ? 5.0f : 0.1f * float(i + 1));
                it->SetItemDisc(i == 0 ? NAN : 0.3f);
                s->Items().push_back(std::move(it));
            }
            t->Stats().push_back(std::move(s));
        }
        InsertQuestion(*q);
    }
    // An extended matching question written as rows: uses 1 to 3, item rows of uses 5 and 9 that no use row records,
    // a use without candidates, unset and zero values, and a bank name in another case.
    void WriteEMRows()
    {
        Exec("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], [userst]) "
             "VALUES ('BANKA', 2, -1, 5, 2, 'EM', 0, 0)");
        Sql("INSERT INTO [dbo].[emst] ([bank], [qnnumber], [version], [testno], [cands], [subject]) VALUES "
            "('BANKA', 2, -1, 1, 20, ?), ('banka', 2, -1, 2, 0, ?), ('BANKA', 2, -1, 3, 40, ?)",
            {Subject, Subject, Subject});
        Exec("INSERT INTO [dbo].[emitst] ([bank], [qnnumber], [version], [testno], [itemnumber], [cands], "
             "[facility], [pointbiser], [itemdisc]) VALUES "
             "('BANKA', 2, -1, 1, 0, 20, 0.5, 0.2, 0.1), ('BANKA', 2, -1, 1, 1, 20, NULL, 0.0, 0.4), "
             "('banka', 2, -1, 2, 0, 0, 0.7, -0.3, 0.0), ('BANKA', 2, -1, 2, 1, 0, 0.0, 0.6, 0.2), "
             "('BANKA', 2, -1, 3, 0, 40, 0.9, 0.1, 0.3), ('BANKA', 2, -1, 3, 1, NULL, 0.4, NULL, 0.5), "
             "('BANKA', 2, -1, 9, 0, 50, 0.1, 0.9, 0.9), ('BANKA', 2, -1, 9, 2, 50, 0.3, 0.5, 0.5), "
             "('BANKA', 2, -1, 5, 1, 10, 0.8, 0.3, 0.2)");
    }

    // The item means of every listed question and item, as text, with the list reading the kept sums or (with a
    // statistics subject that every use carries) grouping the rows itself.
    QString ItemMeans(bool grouped)
    {
        TDisplayQuestionList list;
        const TDisplayQuestionOptions options{dqoStats, dqoItemStats};
        if (grouped) {
            TDisplayQuestionFilter filter;
            filter.Subject = Subject;
            list.FillByStats(options, filter);
        } else {
            list.Fill(options);
        }
        QStringList means;
        for (int i = 0; i < list.Count(); ++i) {
            const TDisplayQuestion *q = list.Items(i);
            for (int k = 0; k < q->DisplayStats().Count(); ++k) {
                const TDisplayStatsItem *item = q->DisplayStats().Items(k);
                if (item->ItemNo() < 0)
                    continue;
                QStringList values;
                for (float v : {item->Facility(), item->Biserial(), item->Discrimination()})
                    values << (std::isnan(v) ? QStringLiteral("nan") : QString::number(v, 'f', 4));
                means << QStringLiteral("%1\\%2 item %3: %4")
                             .arg(q->BankName().toUpper())
                             .arg(q->Number())
                             .arg(item->ItemNo())
                             .arg(values.join(QLatin1Char(' ')));
            }
        }
        return means.join(QLatin1Char('\n'));
    }

    // The rows kept and the items that have rows of a recorded use, per table.
    void ExpectSumsAsGrouped(const std::string &after)
    {
        SCOPED_TRACE("after " + after);
        for (const auto &[items, uses] : {std::pair{"mtfitst", "mtfst"}, std::pair{"emitst", "emst"}}) {
            const QString sums = items + QStringLiteral("sum");
            EXPECT_EQ(RowCount(QStringLiteral("SELECT COUNT(*) FROM [dbo].[%1]").arg(sums)),
                      RowCount(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT UPPER(i.[bank]) AS [b], "
                                              "i.[qnnumber], i.[version], i.[itemnumber] FROM [dbo].[%1] i WHERE "
                                              "EXISTS (SELECT 1 FROM [dbo].[%2] s WHERE s.[bank] = i.[bank] AND "
                                              "s.[qnnumber] = i.[qnnumber] AND s.[version] = i.[version] AND "
                                              "s.[testno] = i.[testno])) x")
                                   .arg(QLatin1String(items), QLatin1String(uses))))
                << sums.toStdString();
        }
        for (bool skipZeros : {false, true}) {
            SCOPED_TRACE(skipZeros ? "zeros left out" : "zeros counted");
            Defaults->SkipNullStats = skipZeros;
            EXPECT_EQ(ItemMeans(false).toStdString(), ItemMeans(true).toStdString());
        }
        Defaults->SkipNullStats = false;
    }
};

TEST_P(ItemStatsSummary, EveryWriterLeavesTheSumsAsTheRowsGroupedGiveThem)
{
    ASSERT_EQ(ItemStatsSummaryTable(qsMultipleTF), "mtfitstsum");
    ASSERT_EQ(ItemStatsSummaryTable(qsExtended), "emitstsum");
    SaveMTFQuestion();
    WriteEMRows();
    // The fixture's values, as the kept sums give them: the plain average where a use had no candidates (the
    // saved question's item rows carry none), the weighted mean otherwise, and the correlation beyond 1 left out.
    EXPECT_EQ(ItemMeans(false).toStdString(), "BANKA\\1 item 0: 0.3000 0.1000 nan\n"
                                              "BANKA\\1 item 1: 0.5000 0.2000 0.3000\n"
                                              "BANKA\\1 item 2: 0.0000 0.3000 0.3000\n"
                                              "BANKA\\2 item 0: 0.7000 0.0000 0.1333\n"
                                              "BANKA\\2 item 1: 0.2000 0.3000 0.3667");
    ExpectSumsAsGrouped("the rows were written");

    const std::pair<std::string, std::function<void()>> writers[] = {
        {"an item statistic was edited",
         [&] {
             Exec("UPDATE [dbo].[emitst] SET [facility] = 0, [cands] = 5 WHERE [testno] = 3 AND [itemnumber] = 1");
         }},
        {"a use was recorded after its item rows",
         [&] {
             Sql("INSERT INTO [dbo].[emst] ([bank], [qnnumber], [version], [testno], [cands], [subject]) VALUES "
                 "('BANKA', 2, -1, 5, 10, ?)",
                 {Subject});
         }},
        {"a use took another number", [&] { Exec("UPDATE [dbo].[emst] SET [testno] = 9 WHERE [testno] = 3"); }},
        {"a use was deleted", [&] { Exec("DELETE FROM [dbo].[emst] WHERE [testno] = 2"); }},
        {"item rows were deleted", [&] { Exec("DELETE FROM [dbo].[emitst] WHERE [itemnumber] = 2"); }},
        {"the question was edited and saved",
         [&] {
             auto q = LoadQuestion(QStringLiteral("BANKA"), 1);
             auto *stats = dynamic_cast<TMTFItemStats *>(TextOf<TMTFQuestion>(*q)->Stats()[1]->Items()[0].get());
             ASSERT_NE(stats, nullptr);
             stats->SetFacility(0.95f);
             stats->SetItemDisc(-0.2f);
             ASSERT_TRUE(TQuestionStore::Save(*q, 999));
         }},
        {"a sitting's statistics were imported again",
         [&] {
             // As an import writes them: the use's record and its item rows replaced together.
             auto q = LoadQuestion(QStringLiteral("BANKA"), 1);
             TQnStats *use = TextOf<TMTFQuestion>(*q)->Stats()[0].get();
             auto *item = dynamic_cast<TMTFItemStats *>(use->Items()[2].get());
             ASSERT_NE(item, nullptr);
             item->SetFacility(0.6f);
             TTransaction transaction(MainConnection());
             ASSERT_EQ(TSittingStats::Write({{q.get(), use}}), std::vector<bool>{true});
             transaction.Commit();
         }},
        {"the question was copied into another bank",
         [&] {
             auto q = LoadQuestion(QStringLiteral("BANKA"), 1);
             q->SetBankName(QStringLiteral("BANKB"));
             ASSERT_TRUE(TQuestionStore::Save(*q, 999, TRowWrite::Add));
         }},
        {"the bank was renamed",
         [&] { Exec("UPDATE [dbo].[banks] SET [filename] = 'BANKC' WHERE [filename] = 'BANKB'"); }},
        {"the question was purged", [&] { DeleteQuestionRows(MainConnection(), QStringLiteral("BANKA"), 2, -1); }},
        {"the bank was deleted", [&] { Exec("DELETE FROM [dbo].[banks] WHERE [filename] = 'BANKC'"); }},
    };
    for (const auto &[what, write] : writers) {
        write();
        ExpectSumsAsGrouped(what);
    }
    EXPECT_EQ(ItemMeans(false).count(QLatin1Char('\n')), 2);
}

// A database made before the sums were kept: the schema step makes them from the statistics it holds, and its
// triggers keep them from then on.
TEST_P(ItemStatsSummary, TheSchemaStepFillsTheSumsOfAnOlderDatabase)
{
    SaveMTFQuestion();
    WriteEMRows();
    if (Backend() == TestBackend::SQLite) {
        for (const QString &items : {QStringLiteral("mtfitst"), QStringLiteral("emitst")}) {
            const QString uses = items.chopped(4) + QStringLiteral("st");
            for (const QString &table : {items, uses})
                for (const char *event : {"insert", "delete", "update"})
                    Exec(QStringLiteral("DROP TRIGGER [%1_sum_%2]").arg(table, QLatin1String(event)));
            Exec(QStringLiteral("DROP VIEW [%1sum_refresh]").arg(items));
            Exec(QStringLiteral("DROP TABLE [%1sum]").arg(items));
        }
    } else {
        // What the cascade takes along is no news here.
        Exec("SET client_min_messages = warning");
        Exec("DROP FUNCTION [stsum_changed]() CASCADE");
        for (const char *items : {"mtfitst", "emitst"}) {
            Exec(QStringLiteral("DROP FUNCTION [%1sum_rebuild]").arg(QLatin1String(items)));
            Exec(QStringLiteral("DROP TABLE [%1sum]").arg(QLatin1String(items)));
        }
        Exec("RESET client_min_messages");
    }
    Exec("DELETE FROM [dbo].[version] WHERE [module] = 'DB' AND [version] = 44");
    EXPECT_TRUE(RunSchemaScript(MainConnection(), QStringLiteral("DB0044"), 44));
    EXPECT_EQ(ItemMeans(false).count(QLatin1Char('\n')), 4);
    ExpectSumsAsGrouped("the step ran");
    Exec("UPDATE [dbo].[emitst] SET [facility] = 0.25 WHERE [testno] = 1");
    ExpectSumsAsGrouped("an item statistic was edited");
    // Run again on a database that has them, the step changes nothing.
    Exec("DELETE FROM [dbo].[version] WHERE [module] = 'DB' AND [version] = 44");
    const QString before = ItemMeans(false);
    EXPECT_TRUE(RunSchemaScript(MainConnection(), QStringLiteral("DB0044"), 44));
    EXPECT_EQ(ItemMeans(false), before);
}

TH_INSTANTIATE_DB_TEST(ItemStatsSummary);

} // namespace
