/*
 * Fills the tables with plain SQL instead of going through the model, so a test decides exactly
 * what the bank CARD contains. SetUp runs the base fixture, then adds the bank and its categories;
 * a test adds questions next and links them by the same numbers. Questions are stored at version
 * -1, and their category, statistics and link rows carry the same -1 so that they match.
 */
#pragma once
// A bank for the template tests on both databases: categories A, A\B, AB and C, two user statuses ("Pilot" the
// test-question status) and helpers that add questions with categories, statistics and links.
#include "data/Defaults.h"
#include "tests/bankui/BankUiTestSupport.h"

#include <QList>
#include <QString>

#include <cmath>

class TemplateBankTest : public BankUiDbTest
{
protected:
    void SetUp() override
    {
        BankUiDbTest::SetUp();
        // The base set-up can end without settings; Defaults and the tables are then left
        // untouched.
        if (!fSettings)
            return;
        TDefaults &d = *Defaults;
        d.QuestionLabel = QStringLiteral("Question");
        d.ObjectivesTable = false;
        d.StatusCount = 0;
        d.AddQuestionStatus(QStringLiteral("Draft"));
        d.AddQuestionStatus(QStringLiteral("Pilot"));
        d.TestQnStatus = QStringLiteral("Pilot");
        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('CARD', 'Cardiology', 2)");
        // Top-level categories have level 0 and parent -1, while B is level 1 under category 1. AB
        // differs from the path A\B only by the separator.
        AddCategory(1, 0, -1, "A");
        AddCategory(2, 1, 1, "B");
        AddCategory(3, 0, -1, "AB");
        AddCategory(4, 0, -1, "C");
    }
    void AddCategory(int number, int level, int parent, const QString &description)
    {
        Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], "
            "[status]) VALUES ('CARD', ?, ?, ?, ?, ?, 1)",
            {number, level, number, parent, description});
    }
    void AddQuestion(int number, const QList<int> &categories, int style = 1, const QString &userStatus = {},
                     double facility = NAN)
    {
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], [userst]) "
            "VALUES ('CARD', ?, -1, ?, 2, ?, 0, ?)",
            {number, style, QStringLiteral("Question %1").arg(number),
             userStatus.isEmpty() ? 0 : Defaults->GetUserStatusNo(userStatus)});
        for (int c : categories)
            Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
                "('CARD', ?, -1, ?, -1)",
                {number, c});
        // NaN means no statistics row at all, which is not the same as a facility of 0.
        if (!std::isnan(facility))
            Sql("INSERT INTO [dbo].[scast] ([bank], [qnnumber], [version], [testno], [cands], [mean], [facility], "
                "[pointbiser]) VALUES ('CARD', ?, -1, 1, 50, ?, ?, 0.2)",
                {number, facility, facility});
    }
    // link 1 links, link 2 relates.
    void Link(int from, int to, int kind)
    {
        Sql("INSERT INTO [dbo].[qnqn] ([bank], [qnnumber1], [qnversion1], [qnnumber2], [link]) VALUES "
            "('CARD', ?, -1, ?, ?)",
            {from, to, kind});
    }
};
