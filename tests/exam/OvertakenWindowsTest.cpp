// The category pane, the objectives window, the user editor and the template window when another workstation
// saved what they show after they read it, driven offscreen on both backends: the save writes nothing, the
// message names who saved first and when; Reload shows what is stored and a save after it goes in; Cancel
// leaves the user's work in the window, unsaved. Then a category deleted meanwhile, which the tree still holds.
#include "bankui/CategoryChild.h"
#include "bankui/Objectives.h"
#include "data/DbTransaction.h"
#include "data/Recordset.h"
#include "data/RowVersion.h"
#include "data/User.h"
#include "data/dmObjective.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "exam/ExamTemplate.h"
#include "exam/ExamTemplateStore.h"
#include "model/Bank.h"
#include "model/CategoryStore.h"
#include "model/Course.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "shell/UserChild.h"
#include "tests/dbsupport/OtherSession.h"
#include "tests/exam/ExamTemplateTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace
{

// A window of one kind open on one object. Open shows the object as stored; Put stores a text in it through
// the kind's store, as another program would; SaveOverTheirs types mine into the window and saves, answers
// the refusal with answer and, after Reload, types again and saves again; it gives what the window showed
// once the refusal was answered. Stored reads the text back from the database; Close closes the window after
// the refusal was answered with answer.
struct TWindowKind {
    // More than a label for traces: two tests compare it with "template window", one to choose
    // numbers as texts, one to find that entry. Under another name the template would be given
    // "Original", which toInt turns into 0.
    const char *Name;
    QString What; // how the message names the object, with mine typed in the window
    std::function<void()> Open;
    std::function<void(const QString &)> Put;
    std::function<QString(const QString &mine, int answer, const QString &again)> SaveOverTheirs;
    std::function<QString()> Stored;
    std::function<void(int answer)> Close;
};

// Holds the windows as members because the functions in Kinds() capture the fixture: one call
// opens a window, and later calls type into it, save and close it.
class OvertakenWindows : public TemplateBankTest
{
protected:
    void SetUp() override
    {
        TemplateBankTest::SetUp();
        // A failed assertion in the base class leaves only its own SetUp and not this one, so its
        // result is looked at before anything is built on it.
        if (!fSettings)
            return;
        // Set before any window is opened or Kinds() is called, since Kinds() takes the expected
        // wording for an objective from Defaults.
        TDefaults &d = *Defaults;
        d.CategoryLabel = QStringLiteral("Category");
        d.ObjectivesTable = true;
        d.DomainLabel = QStringLiteral("Domain");
        d.CourseLabel = QStringLiteral("Course");
        d.SkillLabel = QStringLiteral("Skill");
        d.SubjectLabel = QStringLiteral("Subject");
        d.ObjectiveLabel = QStringLiteral("Objective");
        ASSERT_TRUE(fBank.LoadFromDatabase(Db(), "CARD"));
        fData = std::make_unique<TdmTHData>();
        fData->SetDatasets(dtADO);
        fObjectives = std::make_unique<TdmObjective>();
        fObjectives->SetDatabase(Db().connectionName(), dtADO);
        fWriter.SetUserName(QStringLiteral("Administrator"));
        // The four question rights are given to this user in memory only; nothing is stored for
        // it. It is the user the category pane works as, while fAdmin is read from the database
        // and used for the user editor.
        TUserPrivs rights;
        rights.CanCreateQn = rights.CanViewQn = rights.CanModifyQn = rights.CanDeleteQn = true;
        fWriter.SetPrivileges(rights);
        ASSERT_TRUE(fAdmin.LoadFromDatabase(Db(), QStringLiteral("Administrator")));
        fAdmin.SetLoggedOn(true);
        TUser jdoe;
        jdoe.SetUserName(QStringLiteral("jdoe"));
        jdoe.SetDescription(QStringLiteral("Original"));
        jdoe.SetPassword(QStringLiteral("Secret1"));
        jdoe.SaveToDatabase(Db(), &fAdmin);
        Sql("INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent], [percent], "
            "[deleted]) VALUES ('CARD', 1, 'Original', 0, 0, 0, 'F')");
        // The recordset is only configured here. The user editor gets it through SetUserTable, and
        // TearDown closes it once that window is gone.
        fUsers.SetConnectionName(Db().connectionName());
        fUsers.SetCommandType(cmdText);
        fUsers.SetCommandText(QStringLiteral("select * from [admin] order by [username]"));
        fUsers.SetUpdateTable(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        // The windows go first because they work on the bank, the recordset and the data modules
        // released after them. The category pane may even save as it closes, which needs the
        // database the base class takes down last.
        CloseAll();
        fUsers.Close();
        fObjectives.reset();
        fData.reset();
        TemplateBankTest::TearDown();
    }
    // The pane is a child of fHost, which destroys it, so fPane is only cleared and must not be
    // deleted. Closing the pane with refused changes brings up a message, so a test in that state
    // has to queue an answer before it calls this.
    void CloseAll()
    {
        fHost.reset();
        fPane = nullptr;
        fObjectivesForm.reset();
        fUserView.reset();
        fTemplate.reset();
    }
    QString Text(const QString &sql)
    {
        QSqlQuery q = Sql(sql);
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // Saves a grab of a window for looking at, when TH_TEST_SCREENSHOTS names a folder.
    static void Shot(QWidget &w, const QString &name)
    {
        // Without the variable nothing is drawn or written. The result of save is not looked at,
        // so a folder that cannot be written to fails no test.
        if (const QString folder = qEnvironmentVariable("TH_TEST_SCREENSHOTS"); !folder.isEmpty())
            w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // The category pane on bank CARD, its tree A > B, AB, C.
    void OpenCategories()
    {
        fHost = std::make_unique<QWidget>();
        fHost->resize(400, 400);
        fPane = new TfrmCategoryChild(fHost.get());
        fPane->Embed(fHost.get());
        fPane->SetFormPurpose(fpCategoryPane);
        fPane->SetCurrentBank(&fBank);
        fPane->SetCurrentUser(&fWriter);
        fPane->SetCategoryTable(fData->dsQuestionCat.get());
        fPane->SetEditing(true);
        fHost->show();
        fPane->show();
    }
    // Reads the tree afresh and writes only the one category, so it is not refused for an old read
    // and leaves the other nodes alone. A number that is not there writes nothing. Inside a
    // TOtherSession block the change counts as that user's.
    static void PutCategory(int number, const QString &description)
    {
        for (auto &c : TCategoryStore(MainConnection()).Load(QStringLiteral("CARD")))
            if (c->Number() == number) {
                c->SetDescription(description);
                TTransaction writing(MainConnection());
                TCategoryStore(MainConnection()).Write(*c);
                writing.Commit();
            }
    }
    // Opens a table of its own on each call, apart from the one the objectives window works with.
    // It still has to be placed on a row before it is read.
    static std::unique_ptr<TovBankTable> ObjectiveRows()
    {
        auto table = std::make_unique<TovBankTable>(QStringLiteral("CARD"));
        table->SetTableName(QStringLiteral("objective"));
        table->Open();
        return table;
    }

    // Builds the list anew for each test. The functions capture the fixture and open nothing until
    // called. Three kinds share afterAnswer; the user editor has steps of its own because it is a
    // dialog that runs until it is closed.
    std::vector<TWindowKind> Kinds()
    {
        const auto afterAnswer = [](int answer, const QString &again, const std::function<QString()> &shown,
                                    const std::function<void(const QString &)> &type, const std::function<void()> &save,
                                    QWidget &window, const char *shot) {
            // Read before anything is typed again: after Cancel this is the user's own text, after
            // Reload the other user's. Later it would be the second text in both cases. No answer
            // is queued for the second save, so a message there would show up as a problem.
            const QString seen = shown();
            if (answer == mrYes) {
                Shot(window, QString::fromLatin1(shot));
                type(again);
                save();
            }
            return seen;
        };
        return {
            {"category pane", QStringLiteral("Category 'Mine'"), [this] { OpenCategories(); },
             [](const QString &text) { PutCategory(2, text); },
             [this, afterAnswer](const QString &mine, int answer, const QString &again) {
                 // Finds the node at every use instead of keeping a pointer, because a Reload may
                 // rebuild the tree and leave an old item dangling. It is the first child of the
                 // first node, category 2, which Put and Stored work on.
                 const auto node = [this] { return fPane->tvwCategories->topLevelItem(0)->child(0); };
                 const auto type = [node](const QString &text) { node()->setText(0, text); };
                 const auto save = [this] { fPane->RefreshData(nullptr); };
                 type(mine);
                 // The answer is queued before the save, because the message appears while the
                 // save is still running and has to find it there.
                 fDialogs.AnswerMessage(answer);
                 save();
                 return afterAnswer(
                     answer, again, [node] { return node()->text(0); }, type, save, *fHost, "categories-reloaded");
             },
             [this] { return Text("SELECT [description] FROM [dbo].[cat] WHERE [bank] = 'CARD' AND [catnumber] = 2"); },
             [this](int answer) {
                 // The pane saves what it holds when it closes: the refused changes are asked about again, not
                 // dropped unseen; letting them go closes it.
                 const size_t asked = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
                 if (answer != mrYes)
                     fDialogs.AnswerMessage(mrYes);
                 // Closing the host closes the pane, which tries to save once more. After Cancel
                 // it still holds the refused change, so the Yes queued above is used up here.
                 CloseAll();
                 const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
                 // If one message had been shown before, closing after Cancel must make it two.
                 // After Reload the second save has gone in, so closing must add none.
                 ASSERT_EQ(messages.size(), asked + (answer != mrYes ? 1 : 0));
                 if (answer != mrYes) {
                     EXPECT_TRUE(messages.back().Text.contains(QStringLiteral(" was changed by alice on ")));
                 }
             }},
            {"objectives window", Defaults->CourseObjectiveLabel() + QStringLiteral(" 'Mine'"),
             [this] {
                 fObjectivesForm = std::make_unique<TfrmObjectives>();
                 fObjectivesForm->SetBank(&fBank);
                 fObjectivesForm->SetShowMenus(true);
                 fObjectivesForm->HideCloseButton();
                 fObjectivesForm->show();
             },
             [](const QString &text) {
                 TCourse course;
                 auto rows = ObjectiveRows();
                 // Bank CARD has a single objective in this test, the one SetUp inserted, so the
                 // first row is the right one.
                 rows->First();
                 course.LoadFromFile(rows.get());
                 course.SetName(text);
                 ASSERT_TRUE(course.FindCourse(rows.get()));
                 rows->Edit();
                 course.SaveToFile(rows.get());
             },
             [this, afterAnswer](const QString &mine, int answer, const QString &again) {
                 // The objective has level 0 in the table but stands one step down in the tree,
                 // below the first top node.
                 const auto node = [this] { return fObjectivesForm->TreeView->topLevelItem(0)->child(0); };
                 const auto type = [node](const QString &text) { node()->setText(0, text); };
                 const auto save = [this] { fObjectivesForm->fraButtons->btnOK->click(); };
                 type(mine);
                 fDialogs.AnswerMessage(answer);
                 save();
                 return afterAnswer(
                     answer, again, [node] { return node()->text(0); }, type, save, *fObjectivesForm,
                     "objectives-reloaded");
             },
             [this] { return Text("SELECT [description] FROM [dbo].[objective] WHERE [bank] = 'CARD'"); },
             [this](int) { CloseAll(); }},
            {"user editor", QStringLiteral("User jdoe"),
             [this] {
                 fUserView = std::make_unique<TfrmUserChild>();
                 fUserView->SetCurrentUser(&fAdmin);
                 fUserView->SetUserTable(&fUsers);
                 fUserView->RefreshData(nullptr);
                 // EditUser takes no name and works on the row selected in the grid, so jdoe has
                 // to be selected first. Column 0 holds the login name.
                 for (int row = 0; row < fUserView->dsUsers->rowCount(); ++row)
                     if (fUserView->dsUsers->item(row, 0)->text() == QLatin1String("jdoe"))
                         fUserView->dbgUsers->selectRow(row);
             },
             [](const QString &text) {
                 TUser user;
                 ASSERT_TRUE(user.LoadFromDatabase(MainConnection(), QStringLiteral("jdoe")));
                 user.SetDescription(text);
                 user.SaveToDatabase(MainConnection(), &user);
             },
             [this](const QString &mine, int answer, const QString &again) {
                 QString seen;
                 // In spite of its name this field shows the description and not the login: what
                 // is typed here is what Stored reads from that column.
                 const auto name = [](QDialog &d) { return d.findChild<QLineEdit *>("edtUserName"); };
                 // Three steps are queued in the order they will come: the dialog with the user's
                 // text, the refusal, and the dialog again. It comes back after either answer, so
                 // the last step reads the text and then rejects it or types and confirms again.
                 fDialogs
                     .DriveDialog([&](QDialog &d) {
                         name(d)->setText(mine);
                         d.findChild<QPushButton *>("btnOK")->click();
                     })
                     .AnswerMessage(answer)
                     .DriveDialog([&](QDialog &d) {
                         seen = name(d)->text();
                         if (answer != mrYes) {
                             d.reject();
                             return;
                         }
                         Shot(d, QStringLiteral("user-reloaded"));
                         name(d)->setText(again);
                         d.findChild<QPushButton *>("btnOK")->click();
                     });
                 // Runs all the queued steps before it returns. They capture local variables by
                 // reference, so none of them may be left to run after this function ends.
                 fUserView->EditUser();
                 return seen;
             },
             [this] { return Text("SELECT [description] FROM [dbo].[admin] WHERE [username] = 'jdoe'"); },
             [this](int) { CloseAll(); }},
            {"template window", QStringLiteral("The template 'Finals'"),
             [this] {
                 fTemplate = std::make_unique<TfrmExamTemplate>();
                 fTemplate->SetCurrentBank(&fBank);
                 fTemplate->SetQuestionList(&fQuestions);
                 fTemplate->show();
                 fTemplate->pcTemplate->setCurrentWidget(fTemplate->tsTemplate);
                 const int finals = fTemplate->cbxPresets->findText(QStringLiteral("Finals"));
                 ASSERT_GE(finals, 0);
                 fTemplate->cbxPresets->setCurrentIndex(finals);
                 // Setting the index from code does not send activated, which QComboBox keeps for
                 // a choice made by the user. It is sent by hand so that the window loads the
                 // preset.
                 emit fTemplate->cbxPresets->activated(finals);
                 // Shows that the preset really reached the window before anything is changed: its
                 // stored months have ticked the box.
                 ASSERT_TRUE(fTemplate->cbMonths->isChecked());
             },
             [](const QString &text) {
                 const TExamTemplateStore store(QStringLiteral("CARD"), QStringLiteral("Administrator"));
                 qint64 version = -1;
                 // Reads the version and saves over that same version, so this write goes in
                 // whatever was stored before. The window's version is then out of date.
                 TTemplateSettings settings = store.LoadSettings(QStringLiteral("Finals"), &version);
                 settings.UsedMonths = text.toInt();
                 store.SaveSettings(QStringLiteral("Finals"), settings, version);
             },
             [this, afterAnswer](const QString &mine, int answer, const QString &again) {
                 const auto type = [this](const QString &text) { fTemplate->edtMonths->setText(text); };
                 const auto save = [this] { fTemplate->btnSavePreset->click(); };
                 type(mine);
                 fDialogs.AnswerMessage(answer);
                 save();
                 return afterAnswer(
                     answer, again, [this] { return fTemplate->edtMonths->text(); }, type, save, *fTemplate,
                     "template-reloaded");
             },
             [] {
                 return QString::number(TExamTemplateStore(QStringLiteral("CARD"), QStringLiteral("Administrator"))
                                            .LoadSettings(QStringLiteral("Finals"))
                                            .UsedMonths);
             },
             [this](int) { CloseAll(); }},
        };
    }

    TBank fBank;
    TUser fWriter;
    TUser fAdmin;
    TRecordset fUsers;
    TDisplayQuestionList fQuestions;
    std::unique_ptr<TdmTHData> fData;
    std::unique_ptr<TdmObjective> fObjectives;
    std::unique_ptr<QWidget> fHost;
    TfrmCategoryChild *fPane = nullptr;
    std::unique_ptr<TfrmObjectives> fObjectivesForm;
    std::unique_ptr<TfrmUserChild> fUserView;
    std::unique_ptr<TfrmExamTemplate> fTemplate;
    // Answers messages and dialogs from a queue and records each request. Declared last, it is the
    // first member destroyed, but TearDown has closed the windows by then, so the pane's question
    // on closing still finds it.
    TScriptedDialogService fDialogs;
    // The objectives window over two top-level objectives, "Held" (number 1) and "Sibling".
    void ShowTwoObjectives()
    {
        // Replaces what the bank holds, SetUp's row or what an earlier round left, so each round
        // starts from the same two objectives.
        Sql("DELETE FROM [dbo].[objective] WHERE [bank] = 'CARD'");
        Sql("INSERT INTO [dbo].[objective] ([bank], [number], [description], [objlevel], [parent], [percent], "
            "[deleted]) VALUES ('CARD', 1, 'Held', 0, 0, 0, 'F'), ('CARD', 2, 'Sibling', 0, 0, 0, 'F')");
        fObjectivesForm = std::make_unique<TfrmObjectives>();
        fObjectivesForm->SetBank(&fBank);
        fObjectivesForm->SetShowMenus(true);
        fObjectivesForm->HideCloseButton();
        fObjectivesForm->show();
    }
    // Another session deletes the bank's first top-level objective.
    void DeleteTheFirstObjectiveElsewhere()
    {
        // Removes the row itself and does not just set its deleted mark. The window gets no word
        // of it and goes on holding the node.
        ExecSql(OpenSecondConnection(),
                "DELETE FROM [dbo].[objective] WHERE [bank] = 'CARD' AND [objlevel] = 0 AND [number] = 1");
    }
    // Another user, ben, makes an objective again under that number: its change count starts again.
    void MakeTheFirstObjectiveAgainAsBen()
    {
        TOtherSession ben(OpenSecondConnection(), QStringLiteral("ben"));
        TovBankTable table(QStringLiteral("CARD"));
        table.SetTableName(QStringLiteral("objective"));
        table.Open();
        table.Append();
        TCourse theirs;
        theirs.SetBankName(QStringLiteral("CARD"));
        theirs.SetNumber(1);
        theirs.SetName(QStringLiteral("Theirs"));
        // A failed assertion here returns only from this helper. A caller that depends on the row
        // has to ask HasFatalFailure itself.
        ASSERT_TRUE(theirs.SaveToFile(&table));
    }
};

TEST_P(OvertakenWindows, ASaveOverAnotherUsersChangeWritesNothingAndOffersReloadOrTheUsersWork)
{
    // The template holds numbers: its texts are months.
    const auto texts = [](const TWindowKind &kind) {
        const bool months = QString::fromLatin1(kind.Name) == QLatin1String("template window");
        return std::array<QString, 4>{months ? "3" : "Original", months ? "6" : "Theirs", months ? "9" : "Mine",
                                      months ? "12" : "Mine, having seen theirs"};
    };
    {
        TTemplateSettings finals;
        finals.UsedMonths = 3;
        TExamTemplateStore(QStringLiteral("CARD"), QStringLiteral("Administrator"))
            .SaveSettings(QStringLiteral("Finals"), finals);
    }
    bool shotTaken = false;
    for (const TWindowKind &kind : Kinds()) {
        const auto [original, theirs, mine, again] = texts(kind);
        // Reload is the Yes button of the message under another caption, so mrYes stands for
        // Reload in these tests.
        for (const int answer : {int(mrCancel), int(mrYes)}) {
            SCOPED_TRACE(std::string(kind.Name) + (answer == mrYes ? ", Reload" : ", Cancel"));
            // The order makes the conflict: the original is stored, the window reads it, and then
            // alice stores hers. With alice's change before Open, the window would hold the latest
            // version and the save would go in.
            kind.Put(original);
            kind.Open();
            // Open checks its steps with ASSERT inside a lambda, which leaves only the lambda.
            // Without this line the round would go on with a window that is not ready.
            ASSERT_FALSE(HasFatalFailure());
            {
                TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
                kind.Put(theirs);
            }
            // The requests of all rounds pile up in one list, so this count is the index of the
            // message the next save brings up.
            const size_t asked = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
            const QString shown = kind.SaveOverTheirs(mine, answer, again);
            EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
            // Nothing left over means that every queued answer and dialog step was really asked
            // for.
            EXPECT_EQ(fDialogs.Remaining(), 0);
            const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
            ASSERT_EQ(messages.size(), asked + 1) << "one message, and none for the save after Reload";
            const auto &message = messages[asked];
            const QString what = QString(kind.What).replace(QStringLiteral("Mine"), mine);
            EXPECT_TRUE(message.Text.startsWith(what + QStringLiteral(" was changed by alice on ")))
                << message.Text.toStdString();
            EXPECT_TRUE(message.Text.contains(QStringLiteral("so your changes have not been saved")));
            EXPECT_EQ(message.Type, mtWarning);
            EXPECT_EQ(message.Buttons, TMsgDlgButtons(mbYes) | mbCancel);
            EXPECT_EQ(message.Captions.value(mbYes), QStringLiteral("&Reload"));
            // For the template with months 3, 6, 9 and 12: after Cancel the window shows 9 and 6
            // is stored; after Reload it shows 6, and the second save stores 12. The texts all
            // differ, so a mix-up cannot pass.
            EXPECT_EQ(shown, answer == mrYes ? theirs : mine);
            EXPECT_EQ(kind.Stored(), answer == mrYes ? again : theirs);
            if (!shotTaken) {
                TMessageRequest request;
                request.Text = message.Text;
                request.Type = message.Type;
                request.Buttons = message.Buttons;
                request.Captions = message.Captions;
                request.DefaultButton = message.DefaultButton;
                // The scripted service only records the request, so a real box is built from it
                // for the picture. One is enough for the whole test.
                auto box = TQtDialogService::BuildMessageBox(request);
                box->show();
                Shot(*box, QStringLiteral("changed-by-other-message"));
                box->hide();
                shotTaken = true;
            }
            kind.Close(answer);
            // Checked again because closing can itself write: the category pane tries to save what
            // it still holds.
            EXPECT_EQ(kind.Stored(), answer == mrYes ? again : theirs) << "closed";
            EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
        }
    }
}

// A preset another user saved since the window read it is not deleted by the window: it is refused as a save over
// theirs is, and Cancel leaves the preset listed and shown as it was read.
TEST_P(OvertakenWindows, APresetChangedMeanwhileIsNotDeletedByTheTemplateWindow)
{
    // Kept in a variable because window is an iterator into it; one into the temporary result of
    // Kinds() would dangle after the statement.
    std::vector<TWindowKind> kinds = Kinds();
    const auto window = std::find_if(kinds.begin(), kinds.end(), [](const TWindowKind &kind) {
        return QString::fromLatin1(kind.Name) == QLatin1String("template window");
    });
    ASSERT_NE(window, kinds.end());
    window->Put(QStringLiteral("3"));
    window->Open();
    ASSERT_FALSE(HasFatalFailure());
    {
        TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
        window->Put(QStringLiteral("6"));
    }
    // Two messages follow one click. The first asks whether to delete, where Yes means go ahead;
    // the second is the refusal, where Cancel keeps the window as it is.
    fDialogs.AnswerMessage(mrYes).AnswerMessage(mrCancel);
    fTemplate->btnDeletePreset->click();
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_TRUE(messages[1].Text.startsWith(QStringLiteral("The template 'Finals' was changed by alice on ")))
        << messages[1].Text.toStdString();
    EXPECT_EQ(messages[1].Captions.value(mbYes), QStringLiteral("&Reload"));
    // The three checks belong together: alice's 6 is stored, the preset is still listed, and the
    // window shows the 3 it had read, as Cancel does not read again.
    EXPECT_EQ(window->Stored(), QStringLiteral("6"));
    EXPECT_GE(fTemplate->cbxPresets->findText(QStringLiteral("Finals")), 0);
    EXPECT_EQ(fTemplate->edtMonths->text(), QStringLiteral("3"));
    Shot(*fTemplate, QStringLiteral("template-preset-kept"));
    window->Close(mrCancel);
}

// Another workstation deletes a node of a tree while this one's tree still holds it, renamed, and a sibling
// renamed too: the tree's save puts nothing back and writes none of its other changes either, the message names
// the deleted node, Reload shows the tree without it, and Cancel keeps the user's tree, unsaved. The same when
// that workstation has made a node of the same number again since, whose count starts again as the held one's
// did: its node is not written over, and the message names its maker and when.
TEST_P(OvertakenWindows, ANodeDeletedMeanwhileIsNotPutBackByTheTreesSave)
{
    struct TTree {
        const char *Name;
        QString What; // how the message names the deleted node
        std::function<void()> Open;
        std::function<void()> DeleteByOther;
        std::function<void()> RemakeByOther; // a node "Theirs" of the deleted one's number, made by ben
        std::function<QTreeWidgetItem *(const QString &)> Node;
        std::function<void()> Save;
        QString StoredRows; // the query of the stored names, in order
    };
    const auto find = [](QTreeWidget *tree, const QString &caption) -> QTreeWidgetItem * {
        // The recursive flag is needed because "Held" can stand below another node, and the exact
        // match keeps "Held" from also finding "Held renamed".
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    const TTree trees[] = {
        {"categories", QStringLiteral("Category 'Held renamed'"),
         [this] {
             // Clears the bank's categories first, as every round runs this again and the one
             // before may have left ben's node. "Held" is placed below "A" and "Sibling" at the
             // top, so a refusal at one node has to undo a change in another branch.
             Sql("DELETE FROM [dbo].[cat] WHERE [bank] = 'CARD'");
             AddCategory(1, 0, -1, "A");
             AddCategory(2, 1, 1, "Held");
             AddCategory(3, 0, -1, "Sibling");
             OpenCategories();
         },
         [this] { EXPECT_EQ(TCategoryStore(OpenSecondConnection()).DeleteUnlessFiled("CARD", 2), 0); },
         [this] {
             TOtherSession ben(OpenSecondConnection(), QStringLiteral("ben"));
             // Built from nothing and never loaded, so Write stores it as a new category. Number,
             // level and parent are those of the deleted node, which leaves its origin as the
             // difference to be noticed.
             TCategory theirs;
             theirs.SetBank(QStringLiteral("CARD"));
             theirs.SetNumber(2);
             theirs.SetLevel(1);
             theirs.SetParent(1);
             theirs.SetDescription(QStringLiteral("Theirs"));
             TCategoryStore(MainConnection()).Write(theirs);
         },
         [this, find](const QString &caption) { return find(fPane->tvwCategories, caption); },
         [this] { fPane->RefreshData(nullptr); },
         "SELECT [description] FROM [dbo].[cat] WHERE [bank] = 'CARD' ORDER BY [catnumber]"},
        {"objectives", Defaults->CourseObjectiveLabel() + QStringLiteral(" 'Held renamed'"),
         [this] { ShowTwoObjectives(); }, [this] { DeleteTheFirstObjectiveElsewhere(); },
         [this] { MakeTheFirstObjectiveAgainAsBen(); },
         [this, find](const QString &caption) { return find(fObjectivesForm->TreeView, caption); },
         [this] { fObjectivesForm->fraButtons->btnOK->click(); },
         "SELECT [description] FROM [dbo].[objective] WHERE [bank] = 'CARD' ORDER BY [number]"},
    };
    const auto stored = [this](const QString &sql) {
        QStringList rows;
        for (QSqlQuery q = Sql(sql); q.next();)
            rows << q.value(0).toString();
        return rows;
    };
    for (const TTree &tree : trees) {
        // Each tree goes through four rounds: deleted or made again, each answered with Cancel and
        // with Reload.
        for (const bool remade : {false, true}) {
            for (const int answer : {int(mrCancel), int(mrYes)}) {
                SCOPED_TRACE(std::string(tree.Name) + (remade ? ", made again" : "") +
                             (answer == mrYes ? ", Reload" : ", Cancel"));
                tree.Open();
                ASSERT_NE(tree.Node("Held"), nullptr);
                const QStringList before = stored(tree.StoredRows);
                tree.DeleteByOther();
                // Makes sure that exactly one row went: three categories become two, or two
                // objectives become one. Otherwise the round would test a node that is still
                // there.
                ASSERT_EQ(stored(tree.StoredRows).size(), before.size() - 1);
                if (remade)
                    tree.RemakeByOther();
                // What is stored before the window saves, and what must still be stored after the
                // refusal and after closing. For categories that is "A", "Sibling", or "A",
                // "Theirs", "Sibling" when ben has made the node again.
                const QStringList theirs = stored(tree.StoredRows);
                tree.Node("Held")->setText(0, "Held renamed");
                // This rename would be valid by itself. It is there to show that a refusal of one
                // node holds back the others too.
                tree.Node("Sibling")->setText(0, "Sibling renamed");
                const size_t asked = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
                fDialogs.AnswerMessage(answer);
                tree.Save();
                const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
                ASSERT_EQ(messages.size(), asked + 1);
                // A node that is gone leaves no row to name anyone, so the message speaks of
                // another user. With ben's row in its place, the message names him.
                const QString told = remade ? tree.What + " was changed by ben on "
                                            : tree.What + " was deleted by another user after you opened it";
                EXPECT_TRUE(messages.back().Text.startsWith(told)) << messages.back().Text.toStdString();
                if (remade && answer == mrCancel) {
                    TMessageRequest request;
                    request.Text = messages.back().Text;
                    request.Type = messages.back().Type;
                    request.Buttons = messages.back().Buttons;
                    request.Captions = messages.back().Captions;
                    auto box = TQtDialogService::BuildMessageBox(request);
                    box->show();
                    Shot(*box, QStringLiteral("made-again-") + QLatin1String(tree.Name));
                    box->hide();
                }
                EXPECT_EQ(stored(tree.StoredRows), theirs) << "nothing is put back and the save is rolled back whole";
                if (answer == mrYes) {
                    EXPECT_EQ(tree.Node("Held renamed"), nullptr);
                    EXPECT_NE(tree.Node("Sibling"), nullptr);
                    // Ben's node shows after Reload exactly in the rounds where he made one.
                    EXPECT_EQ(tree.Node("Theirs") != nullptr, remade);
                } else {
                    EXPECT_NE(tree.Node("Held renamed"), nullptr) << "the user's tree stays, unsaved";
                    EXPECT_NE(tree.Node("Sibling renamed"), nullptr);
                    // CloseAll clears fPane, so it is set only in the rounds of the category tree.
                    // The objectives window closes without a question, and an answer queued for it
                    // would be left over.
                    if (fPane)
                        fDialogs.AnswerMessage(mrYes); // the pane asks again as it closes
                }
                // Closed before the queue is checked, because the pane uses up its last answer
                // while closing.
                CloseAll();
                EXPECT_EQ(fDialogs.Remaining(), 0);
                EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
                EXPECT_EQ(stored(tree.StoredRows), theirs);
            }
        }
    }
}

// Another workstation deletes an objective this window holds and makes one again under its number. Deleting the
// held node then takes only the row it was read from, which is gone already: the new objective is neither marked
// deleted nor purged when the window's edits are saved.
TEST_P(OvertakenWindows, DeletingANodeMadeAgainMeanwhileLeavesTheNewObjective)
{
    ShowTwoObjectives();
    const auto found = fObjectivesForm->TreeView->findItems("Held", Qt::MatchExactly | Qt::MatchRecursive);
    // Stops here if the node is missing, since first() on an empty list is not allowed. The item
    // is used again below and stays valid because the tree is not reloaded in between.
    ASSERT_EQ(found.size(), 1);
    DeleteTheFirstObjectiveElsewhere();
    MakeTheFirstObjectiveAgainAsBen();
    if (HasFatalFailure())
        return;

    fObjectivesForm->TreeView->setCurrentItem(found.first());
    fObjectivesForm->actDeleteObjective->trigger();
    EXPECT_TRUE(fObjectivesForm->TreeView->findItems("Held", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    // Looked at before OK, because deleting a node can mark its row at once. The check after OK
    // covers the other half, the purge when the window saves.
    EXPECT_EQ(Text("SELECT [deleted] FROM [dbo].[objective] WHERE [bank] = 'CARD' AND [number] = 1"), "F");
    fObjectivesForm->fraButtons->btnOK->click();
    QStringList rows;
    for (QSqlQuery q = Sql("SELECT [description], [deleted] FROM [dbo].[objective] WHERE [bank] = 'CARD' ORDER BY "
                           "[number]");
         q.next();)
        rows << q.value(0).toString() + "/" + q.value(1).toString();
    // "Theirs/F" stands for ben's objective, present and not marked deleted. The sibling shows
    // that the save left the rest of the bank alone.
    EXPECT_EQ(rows, (QStringList{"Theirs/F", "Sibling/F"}));
    CloseAll();
    EXPECT_EQ(fDialogs.Remaining(), 0);
    EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
}

// Deleting a category another user renamed since the pane read it deletes nothing: the message names who, Reload
// shows their name, Cancel leaves the tree as it was.
TEST_P(OvertakenWindows, ACategoryRenamedMeanwhileIsNotDeletedByThePane)
{
    // Goes through the fixture to fPane at each call, because every round opens a new pane.
    const auto find = [this](const QString &caption) -> QTreeWidgetItem * {
        const auto found = fPane->tvwCategories->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    // Tells only whether category 2 still has a row, whatever its name, which is enough to see
    // that nothing was deleted.
    const auto stored = [this] {
        return Sql("SELECT [description] FROM [dbo].[cat] WHERE [bank] = 'CARD' AND [catnumber] = 2").next();
    };
    for (const int answer : {int(mrCancel), int(mrYes)}) {
        SCOPED_TRACE(answer == mrYes ? "Reload" : "Cancel");
        Sql("DELETE FROM [dbo].[cat] WHERE [bank] = 'CARD'");
        AddCategory(1, 0, -1, "A");
        AddCategory(2, 1, 1, "Held");
        AddCategory(3, 0, -1, "Sibling");
        OpenCategories();
        ASSERT_NE(find("Held"), nullptr);
        {
            TOtherSession alice(OpenSecondConnection(), QStringLiteral("alice"));
            TCategoryStore theirs(OpenSecondConnection());
            auto rows = theirs.Load("CARD");
            for (auto &row : rows)
                if (row->Number() == 2) {
                    // Only the description changes, so number and place in the tree stay the same.
                    // The pane still shows "Held", the name expected in the message.
                    row->SetDescription("Held by alice");
                    theirs.Write(*row);
                }
        }
        // DeleteCategory takes no argument and works on the current item of the tree.
        fPane->tvwCategories->setCurrentItem(find("Held"));
        const size_t asked = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
        // One answer is enough: the refusal is the first message to come, unlike in the template
        // window, where a question precedes it.
        fDialogs.AnswerMessage(answer);
        fPane->DeleteCategory();
        const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), asked + 1);
        EXPECT_TRUE(messages.back().Text.startsWith("Category 'Held' was changed by alice on "))
            << messages.back().Text.toStdString();
        EXPECT_TRUE(stored()) << "nothing was deleted";
        if (answer == mrYes) {
            EXPECT_NE(find("Held by alice"), nullptr);
            EXPECT_EQ(find("Held"), nullptr);
        } else {
            EXPECT_NE(find("Held"), nullptr);
        }
        // No answer is queued for closing. The pane holds no edits of the user's here, so a
        // question at this point would be reported as a problem below.
        CloseAll();
        EXPECT_EQ(fDialogs.Remaining(), 0);
        EXPECT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
        EXPECT_TRUE(stored());
    }
}

} // namespace

// Supplies the parameters for the window tests, which would otherwise have none to run with.
TH_INSTANTIATE_DB_TEST(OvertakenWindows);
