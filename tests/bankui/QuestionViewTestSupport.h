/*
 * Prepares tests that drive the question list and the category tree together. SetUp swaps in its
 * own settings, seeds one bank by SQL and loads it from that database, but builds no widgets. A
 * test can therefore add rows or change rights and settings before it calls Open, which creates
 * both views and hands them the same bank, user and datasets. Node and Listed read those widgets
 * and so need Open first, while Count asks the database. TearDown destroys the widgets before the
 * objects they point to.
 */
#pragma once
// A seeded bank shown in the questions view beside the category pane, as the main window docks them, on a
// fresh database of either backend.
#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "bankui/QuestionClipboard.h"
#include "data/Defaults.h"
#include "data/User.h"
#include "data/dmTHData.h"
#include "model/Bank.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QHBoxLayout>
#include <QTreeWidget>
#include <QWidget>

#include <memory>

class QuestionViewTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // After a skip the smart pointers are still null and Defaults has not been replaced;
        // TearDown runs all the same and has to cope with both.
        if (IsSkipped())
            return;
        fPrevious = Defaults.Replace(&fSettings);
        fSettings.DateFormat = QStringLiteral("dd/mm/yyyy");
        fSettings.SubTestField = QStringLiteral("none");
        fSettings.ShowOmit = true;
        fSettings.QuestionLabel = QStringLiteral("Question");
        fSettings.CategoryLabel = QStringLiteral("Category");
        // Every standard column is hidden first, so the list shows exactly the three set below, at
        // positions 0, 1 and 2.
        for (TShowType *c : fSettings.StandardColumns()) {
            c->sVisible = false;
            c->sPosition = -1;
        }
        ShowColumn(fSettings.ColumnNumber(), 0, 60);
        ShowColumn(fSettings.ColumnTitle(), 1, 300);
        ShowColumn(fSettings.ColumnStyle(), 2, 160);
        QuestionClipboard().Clear();
        FoundQuestions().Clear();

        Sql("INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES ('BANK1', 'First bank', 2)");
        // The parent numbers give the tree First bank > Cardiology > Rhythm, with Renal beside
        // Cardiology. Question 1 lies in Rhythm, 2 and 4 in Cardiology, 3 in Renal.
        AddCategory(1, 0, -1, "First bank");
        AddCategory(2, 1, 1, "Cardiology");
        AddCategory(3, 2, 2, "Rhythm");
        AddCategory(4, 1, 1, "Renal");
        AddQuestion(1, qstActive, "Atrial flutter", 3);
        AddQuestion(2, qstDeleted, "Old murmur", 2);
        AddQuestion(3, qstActive, "Kidney stones", 4);
        AddQuestion(4, qstActive, "Mitral valve", 2);

        fData = std::make_unique<TdmTHData>();
        fData->SetDatasets(dtADO);
        fBank = std::make_unique<TBank>();
        // The rows must be in place before this load; a failed load leaves SetUp here, with no
        // user created.
        ASSERT_TRUE(fBank->LoadFromDatabase(Db(), "BANK1"));
        fUser = std::make_unique<TUser>();
        fUser->SetUserName("writer");
        SetRights(true, true, true, true);
    }
    void TearDown() override
    {
        // The host owns both views, which hold plain pointers to the bank, user and datasets, so
        // it goes first. fPane and fView dangle from here on.
        fHost.reset();
        QuestionClipboard().Clear();
        FoundQuestions().Clear();
        fBank.reset();
        fData.reset();
        // Replace may have returned null because no settings were installed before. The second
        // test recognises that case, and after a skipped SetUp neither holds, so Defaults is left
        // alone.
        if (fPrevious || Defaults.operator->() == &fSettings)
            Defaults.Replace(fPrevious);
        SchemaDbTest::TearDown();
    }

    static void ShowColumn(TShowType *column, int position, int width)
    {
        column->sVisible = true;
        column->sPosition = position;
        column->sWidth = width;
    }
    void SetRights(bool create, bool view, bool modify, bool remove)
    {
        TUserPrivs p;
        p.CanCreateQn = create;
        p.CanViewQn = view;
        p.CanModifyQn = modify;
        p.CanDeleteQn = remove;
        fUser->SetPrivileges(p);
    }
    void AddCategory(int number, int level, int parent, const QString &description)
    {
        // The number is bound twice, as catnumber and as catorder, so categories are ordered by
        // their numbers.
        Sql("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], "
            "[status]) VALUES ('BANK1', ?, ?, ?, ?, ?, 1)",
            {number, level, number, parent, description});
    }
    void AddQuestion(int number, int status, const QString &title, int category)
    {
        Sql("INSERT INTO [dbo].[qn] ([bank], [number], [version], [style], [status], [title], [flags], [userst]) "
            "VALUES ('BANK1', ?, -1, 1, ?, ?, 0, 0)",
            {number, status, title});
        // The link row repeats version -1 of the question row; number and version together tie the
        // two.
        Sql("INSERT INTO [dbo].[qncat] ([bank], [qnnumber], [qnversion], [catnumber], [itemnumber]) VALUES "
            "('BANK1', ?, -1, ?, -1)",
            {number, category});
    }
    int Count(const QString &sql, const QVariantList &values = {})
    {
        // -1 means the query gave no row, which keeps it apart from a genuine count of 0.
        QSqlQuery q = Sql(sql, values);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Docks both views side by side and shows them: the pane first, then the list, as the main window does.
    void Open()
    {
        fHost = std::make_unique<QWidget>();
        fHost->resize(1000, 500);
        auto *layout = new QHBoxLayout(fHost.get());
        auto *left = new QWidget(fHost.get());
        auto *right = new QWidget(fHost.get());
        layout->addWidget(left, 1);
        layout->addWidget(right, 3);
        fPane = new TfrmCategoryChild(fHost.get());
        fView = new TfrmQuestionChild(fHost.get());
        fPane->Embed(left);
        fView->Embed(right);
        fPane->SetFormPurpose(fpCategoryPane);
        fPane->SetQuestionView(fView);
        fView->SetCategoryPane(fPane);
        fPane->SetCurrentBank(fBank.get());
        fPane->SetCurrentUser(fUser.get());
        fPane->SetCategoryTable(fData->dsQuestionCat.get());
        fPane->SetEditing(true);
        fView->SetCurrentBank(fBank.get());
        fView->SetCurrentUser(fUser.get());
        fView->SetQuestionTable(fData->dsQuestion.get());
        fView->SetCategoryTable(fData->dsQuestionCat.get());
        fView->SetEditing(true);
        // Showing a parent also shows its children unless they were hidden explicitly. Hiding both
        // here keeps fHost->show() from doing so and leaves the order to the two calls after it.
        fPane->hide();
        fView->hide();
        fHost->show();
        fPane->show();
        fView->show();
    }
    QTreeWidgetItem *Node(const QString &caption) const
    {
        const auto found = fPane->tvwCategories->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QList<int> Listed() const
    {
        QList<int> numbers;
        for (int i = 0; i < fView->QuestionList().Count(); ++i)
            numbers << fView->QuestionList().Items(i)->Number();
        return numbers;
    }

    TDefaults fSettings;
    TDefaults *fPrevious = nullptr;
    std::unique_ptr<TdmTHData> fData;
    std::unique_ptr<TBank> fBank;
    std::unique_ptr<TUser> fUser;
    std::unique_ptr<QWidget> fHost;
    // Owned by fHost through Qt parentage, as is fView; null until Open.
    TfrmCategoryChild *fPane = nullptr;
    TfrmQuestionChild *fView = nullptr;
};
