// The main road walked through the real windows as a new user walks it, on each database: the first start on a new
// database, a new bank, a question of every style, examinations built by hand, by the selector's category search
// and by a template (percentages, then minimum and maximum), versions printed to PDF and rich text with a station
// among the questions, and exports to QTI and to the delivery product's file, each read back and looked at from
// outside where the tools are installed. With TH_APP_SHOTS naming a folder, each window on the way is saved there.
#include "app/AppData.h"
#include "app/Main.h"
#include "app/Program.h"
#include "bankui/BankChild.h"
#include "bankui/CategoryChild.h"
#include "bankui/QuestionChild.h"
#include "bankui/editor/QuestionEdit.h"
#include "data/DbConnection.h"
#include "data/Defaults.h"
#include "data/SchemaScripts.h"
#include "data/ServerWatch.h"
#include "data/SqlUtils.h"
#include "data/UdlFile.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "document/OvCustomRichEdit.h"
#include "document/RichEditPreview.h"
#include "exam/ExamChild.h"
#include "exchange/delivery/ExchangeFileReader.h"
#include "exchange/qti/Importer.h"
#include "model/QuestionStore.h"
#include "model/ScriptedPrompts.h"
#include "richtext/RichDocument.h"
#include "shell/Login.h"
#include "shell/OvDBGrid.h"
#include "shell/ScriptedDialogService.h"
#include "tests/app/AppTestEnv.h"
#include "tests/common/FixedClock.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/ServerProxy.h"
#include "tests/document/PrintTestSupport.h"
#include "util/OvPaths.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <iostream>

namespace
{

enum class TRoadBackend { SQLite, PostgreSQL };

std::string RoadBackendName(const ::testing::TestParamInfo<TRoadBackend> &info)
{
    return info.param == TRoadBackend::SQLite ? "SQLite" : "PostgreSQL";
}

void Shot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("TH_APP_SHOTS");
    if (!dir.isEmpty())
        window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Every window of the road fits the screen's available area.
void ExpectFits(QWidget &window)
{
    const QRect screen = window.screen() ? window.screen()->availableGeometry() : QRect(0, 0, 1600, 900);
    EXPECT_LE(window.frameGeometry().width(), screen.width()) << window.objectName().toStdString();
    EXPECT_LE(window.frameGeometry().height(), screen.height()) << window.objectName().toStdString();
}

// A radio button or check box takes a click on its mark or its text, as a user gives it.
void Pick(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

int Count(const QString &sql)
{
    QSqlQuery q(MainConnection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

QList<int> PlacedNumbers(int examNo, int version = -1)
{
    QSqlQuery rows(MainConnection());
    rows.exec(QStringLiteral("SELECT bankqnno FROM examqn WHERE examno = %1 AND version = %2 ORDER BY examqnno")
                  .arg(examNo)
                  .arg(version));
    QList<int> placed;
    while (rows.next())
        placed << rows.value(0).toInt();
    return placed;
}

QList<int> Distinct(const QList<int> &numbers)
{
    QList<int> once;
    for (int n : numbers)
        if (!once.contains(n))
            once << n;
    return once;
}

// The text of a stored rich-text value.
QString Plain(const QByteArray &rich)
{
    TRichDocument doc;
    doc.LoadFromStream(rich);
    return doc.Text().trimmed();
}

QString Tool(const QString &program)
{
    return QStandardPaths::findExecutable(program);
}

// The output of a program and whether it ended well.
std::pair<bool, QString> RunTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000))
        return {false, QString()};
    return {p.exitCode() == 0, QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

const QString kPassword = QStringLiteral("Road-Start1");

class MainRoad : public ::testing::TestWithParam<TRoadBackend>
{
protected:
    TFixedClock fClock;

    void SetUp() override
    {
        TestHome();
        LoginThrottle().Succeeded();
        LoginThrottle().SetSleep([](std::chrono::milliseconds) {});
        if (GetParam() == TRoadBackend::PostgreSQL) {
            const QString settings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
            if (settings.isEmpty())
                GTEST_SKIP() << "TOLLHAVEN_TEST_PG is not set";
            fPgName = QStringLiteral("th_road_%1").arg(QCoreApplication::applicationPid());
            QSqlDatabase admin = OpenServerAdmin(settings, "th_road_admin");
            ASSERT_TRUE(admin.isOpen()) << admin.lastError().text().toStdString();
            QSqlQuery q(admin);
            ASSERT_TRUE(q.exec("CREATE DATABASE " + fPgName)) << q.lastError().text().toStdString();
            // The program may reach the server through a proxy the test can make fall silent.
            const QString link = fProxy ? QStringLiteral("host=127.0.0.1 port=%1").arg(fProxy->Port()) : settings;
            WriteServerLinkFile(link, fPgName, testsupport::ConnectionSetting(settings, "user"));
        }
        fDefaults = std::make_unique<TDefaults>();
        fPrevious = Defaults.Replace(fDefaults.get());
        InstallProgramHooks(*Defaults);
        fDialogs
            .DriveDialog([this](QDialog &d) {
                fInstallText = d.findChild<QLabel *>("lbInfo")->text();
                Shot(d, "01-installation");
                d.findChild<QPushButton *>("btnStart")->click();
            })
            .DriveDialog(LogOnAs("Administrator", InitialAdministratorPassword()))
            .DriveDialog(ChoosePassword(QString(), kPassword))
            .AnswerMessage(mrOK);
        fMain = std::make_unique<TfrmMain>();
        fModules = std::make_unique<TAppDataModules>();
        fMain->resize(1200, 800);
        fMain->show();
        fMain->FormShow();
        ASSERT_TRUE(Defaults->Connected);
        ASSERT_TRUE(fDialogs.Problems().isEmpty()) << fDialogs.Problems().join("; ").toStdString();
        ASSERT_EQ(fDialogs.Remaining(), 0);
    }
    void TearDown() override
    {
        if (fMain && !fMain->isHidden())
            fMain->close();
        fMain.reset();
        fModules.reset();
        if (fDefaults) {
            RemoveProgramHooks(*Defaults);
            Defaults.Replace(fPrevious);
        }
        LoginThrottle().SetSleep(nullptr);
        if (GetParam() == TRoadBackend::SQLite) {
            // The next case of this process starts on a new database, as this one did.
            const QString file = DefaultSqliteFile(QString());
            for (const QString &made : {file, file + "-wal", file + "-shm", file + "-journal", LocateUdlFile()})
                QFile::remove(made);
        }
        if (!fPgName.isEmpty()) {
            QSqlDatabase::database(MainConnection().connectionName()).close();
            {
                QSqlDatabase admin = QSqlDatabase::database("th_road_admin");
                QSqlQuery q(admin);
                EXPECT_TRUE(q.exec("DROP DATABASE " + fPgName + " WITH (FORCE)")) << q.lastError().text().toStdString();
                q.finish();
                admin.close();
            }
            QSqlDatabase::removeDatabase("th_road_admin");
            QFile::remove(LocateUdlFile());
        }
    }

    void ExpectNoProblems(const char *step)
    {
        EXPECT_TRUE(fDialogs.Problems().isEmpty()) << step << ": " << fDialogs.Problems().join("; ").toStdString();
        EXPECT_EQ(fDialogs.Remaining(), 0) << step << ": a window the road expected did not come";
    }

    TfrmExamChild *Exams() const { return dynamic_cast<TfrmExamChild *>(fMain->View("Exams")); }

    // The server's database refuses new sessions and ends those it has, as a stopped server does, or takes them
    // again.
    void ServerHere(bool here)
    {
        QSqlQuery q(QSqlDatabase::database("th_road_admin"));
        ASSERT_TRUE(
            q.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(fPgName, here ? "true" : "false")))
            << q.lastError().text().toStdString();
        if (!here) {
            ASSERT_TRUE(
                q.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + fPgName + "'"))
                << q.lastError().text().toStdString();
        }
    }

    // A new bank through the banks view, opened into the questions view.
    void OpenNewBank(const QString &name)
    {
        TfrmBankChild *banks = fMain->BankChild();
        fDialogs.DriveDialog([name](QDialog &d) {
            auto *edit = d.findChild<QLineEdit *>("edtBankName");
            edit->selectAll();
            QTest::keyClicks(edit, name);
            Shot(d, "04-new-bank");
            ExpectFits(d);
            d.findChild<QPushButton *>("btnOK")->click();
        });
        fMain->Action("actBankNew")->trigger();
        ExpectNoProblems("new bank");
        ASSERT_EQ(banks->dbgBanks->model()->rowCount(), 1);
        QTest::mouseClick(banks->dbgBanks->viewport(), Qt::LeftButton, {},
                          banks->dbgBanks->visualRect(banks->dbgBanks->model()->index(0, 0)).center());
        Shot(*fMain, "05-banks-view");
        fMain->Action("actBankOpen")->trigger();
        ASSERT_EQ(fMain->SelectedView(), mvQuestions);
    }

    // A new examination through the examinations view's New; its number.
    int NewExam(const QString &name)
    {
        fMain->Action("actViewExams")->trigger();
        fDialogs
            .DriveDialog([&](QDialog &d) {
                auto *edit = d.findChild<QLineEdit *>("edtName");
                edit->selectAll();
                QTest::keyClicks(edit, name);
                Shot(d, "20-new-examination");
                ExpectFits(d);
                d.findChild<QPushButton *>("btnOK")->click();
            })
            .DriveDialog([](QDialog &d) {
                Shot(d, "21-examination-details");
                ExpectFits(d);
                d.findChild<QPushButton *>("btnOK")->click();
            });
        fMain->Action("actExamNew")->trigger();
        ExpectNoProblems("new examination");
        return Exams() ? Exams()->CurrentExam() : 0;
    }

    bool OpenExam(int examNo)
    {
        fMain->Action("actViewExams")->trigger();
        if (!Exams() || !Exams()->SelectExam(examNo))
            return false;
        Exams()->SetActions();
        fMain->MainActionListUpdate();
        fMain->Action("actExamOpen")->trigger();
        TfrmBaseChild *view = fMain->View("ExamQns");
        fMain->MainActionListUpdate();
        return view && view->isVisible();
    }

    void SelectExam(int examNo)
    {
        fMain->Action("actViewExams")->trigger();
        Exams()->RefreshData(nullptr);
        ASSERT_TRUE(Exams()->SelectExam(examNo));
        Exams()->SetActions();
        fMain->MainActionListUpdate();
    }

    // The preview list of the selector: every question ticked and added.
    std::function<void(QDialog &)> AddAllPreviewed(const QString &shot, int *rows = nullptr, bool tickAll = true)
    {
        return [shot, rows, tickAll](QDialog &preview) {
            if (auto *list = preview.findChild<QTableView *>("lvQuestions"); list && rows)
                *rows = list->model()->rowCount();
            Shot(preview, shot);
            ExpectFits(preview);
            if (tickAll)
                QTest::mouseClick(preview.findChild<QPushButton *>("btnAll"), Qt::LeftButton);
            QTest::mouseClick(preview.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        };
    }

    TScriptedDialogService fDialogs;
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
    std::unique_ptr<TfrmMain> fMain;
    std::unique_ptr<TAppDataModules> fModules;
    QString fPgName;
    QString fInstallText;
    std::unique_ptr<TServerProxy> fProxy;
};

TEST_P(MainRoad, ANewUserWalksFromANewDatabaseToPrintedAndExportedExaminations)
{
    TProgramWatchdog watchdog(std::chrono::seconds(55));
    QTemporaryDir out;
    // The first start: the new database is announced as made, not as one to update.
    EXPECT_TRUE(fInstallText.contains("is new and will be created")) << fInstallText.toStdString();
    Shot(*fMain, "03-main-window");

    ASSERT_NO_FATAL_FAILURE(OpenNewBank("Road"));
    TfrmCategoryChild *pane = fMain->CategoryChild();
    Defaults->QuestionValidate = false;

    // A question of every style the program offers: the question styles (and two more single answers) go into
    // the bank's root, the essays and stations into a category of their own below it; each with its stem typed
    // into the editor.
    const TQuestionStyle styles[] = {qsSingleCA, qsMultipleTF, qsSingleTF,   qsExtended, qsSingleCA,
                                     qsSingleCA, qsEssay,      qsShortEssay, qsOSCE,     qsPMP};
    int number = 0;
    for (TQuestionStyle style : styles) {
        if (style == qsEssay) {
            fMain->Action("actAddCategory")->trigger();
            pane->SaveCategories();
        }
        ++number;
        const QString name = QuestionStyleNames[style];
        fDialogs
            .DriveDialog([&](QDialog &d) {
                auto *box = d.findChild<QComboBox *>("cbxStyle");
                box->setCurrentIndex(box->findData(int(style)));
                if (number == 1)
                    Shot(d, "06-new-question");
                d.findChild<QPushButton *>("btnOK")->click();
            })
            .DriveDialog([&](QDialog &d) {
                auto &editor = static_cast<TfrmQuestionEdit &>(d);
                QLineEdit *title = editor.findChild<QLineEdit *>("edtQnTitle");
                title->setFocus();
                QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(title, "Road " + name);
                auto *stem = editor.findChild<TOvCustomRichEdit *>("redQuestion");
                EXPECT_NE(stem, nullptr) << name.toStdString();
                if (stem) {
                    stem->setFocus();
                    QTest::keyClicks(stem, QStringLiteral("Stem of question %1").arg(number));
                }
                Shot(d, QStringLiteral("07-editor-%1").arg(int(style)));
                ExpectFits(d);
                editor.btnOK->click();
            })
            .AnswerInput(true, "Written on the road");
        ASSERT_TRUE(fMain->Action("actAddQuestion")->isEnabled()) << name.toStdString();
        fMain->Action("actAddQuestion")->trigger();
        ExpectNoProblems(qPrintable(name));
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM qn WHERE bank = 'ROAD' AND status = 2"), 10);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT style) FROM qn WHERE bank = 'ROAD'"), 8);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM qncat WHERE bank = 'ROAD' AND catnumber = 1"), 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM qncat WHERE bank = 'ROAD' AND catnumber > 1"), 4);
    Shot(*fMain, "08-questions-view");

    // Examination 1 by hand: the selector's number box takes the four question styles typed as a range.
    const int byHand = NewExam("Road finals");
    ASSERT_GT(byHand, 0);
    ASSERT_TRUE(OpenExam(byHand));
    int previewed = -1;
    fDialogs
        .DriveDialog([](QDialog &select) {
            auto *numbers = select.findChild<QPlainTextEdit *>("edtNumber");
            numbers->setFocus();
            QTest::keyClicks(numbers, "1-6");
            Shot(select, "22-selector-numbers");
            ExpectFits(select);
            QTest::mouseClick(select.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .DriveDialog(AddAllPreviewed("23-selector-preview", &previewed));
    fMain->Action("actExamQnSelect")->trigger();
    ExpectNoProblems("added by hand");
    EXPECT_EQ(previewed, 6);
    // The extended-matching question takes a row for each of its items.
    EXPECT_EQ(Distinct(PlacedNumbers(byHand)), QList<int>({1, 2, 3, 4, 5, 6}));

    // ... then by the selector's category search: the category of the essays and stations, picked in its tree.
    QString picked;
    fDialogs
        .DriveDialog([&](QDialog &select) {
            Pick(select.findChild<QRadioButton *>("rbCategory"));
            QTest::mouseClick(select.findChild<QPushButton *>("btnBrowse"), Qt::LeftButton);
            picked = select.findChild<QLineEdit *>("edtCategory")->text();
            Shot(select, "24-selector-category");
            QTest::mouseClick(select.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .DriveDialog([](QDialog &picker) {
            auto *tree = picker.findChild<QTreeWidget *>("tvwCategories");
            QTreeWidgetItem *below = tree->topLevelItem(0) ? tree->topLevelItem(0)->child(0) : nullptr;
            ASSERT_NE(below, nullptr) << "the bank's tree with its category";
            tree->scrollToItem(below);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(below).center());
            Shot(picker, "25-category-picker");
            ExpectFits(picker);
            QTest::mouseClick(picker.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .DriveDialog(AddAllPreviewed("26-selector-category-preview", &previewed));
    fMain->Action("actExamQnSelect")->trigger();
    ExpectNoProblems("added by category");
    EXPECT_FALSE(picked.isEmpty());
    EXPECT_EQ(previewed, 4);
    EXPECT_EQ(Distinct(PlacedNumbers(byHand)), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    Shot(*fMain, "27-examination-questions");

    // Locked, then a second version; the version with the station printed to a PDF through the preview and to
    // rich text.
    SelectExam(byHand);
    fDialogs.DriveDialog([](QDialog &d) {
        Shot(d, "28-lock");
        ExpectFits(d);
        d.findChild<QPushButton *>("btnOK")->click();
    });
    fMain->Action("actExamLock")->trigger();
    ExpectNoProblems("lock");
    SelectExam(byHand);
    ASSERT_TRUE(Exams()->CurrentExamLocked());
    ASSERT_TRUE(fMain->Action("actExamNewVersion")->isEnabled());
    fMain->Action("actExamNewVersion")->trigger();
    ExpectNoProblems("new version");
    EXPECT_EQ(PlacedNumbers(byHand, 0), PlacedNumbers(byHand)) << "the stored version holds the questions";
    SelectExam(byHand);
    Shot(*fMain, "29-examinations-view");

    const QString pdf = out.filePath("finals.pdf");
    const QString rtf = out.filePath("finals.rtf");
    fDialogs
        .DriveDialog([](QDialog &options) {
            Pick(options.findChild<QRadioButton *>("rbPreview"));
            Shot(options, "30-print-options");
            ExpectFits(options);
            QTest::mouseClick(options.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .DriveDialog([](QDialog &window) {
            Shot(window, "31-print-preview");
            static_cast<TOvRichEditPreview &>(window).SavePdfClick();
        })
        .AnswerFile({pdf});
    // With a stored version the examination prints through its versions' menu: the stored one to PDF.
    const auto printVersion = [&](int shown) {
        QAction *entry = fMain->findChild<QAction *>(QStringLiteral("mnuExamPrintVersionVersion%1").arg(shown));
        ASSERT_NE(entry, nullptr) << shown;
        ASSERT_TRUE(entry->isEnabled()) << shown;
        entry->trigger();
    };
    printVersion(2);
    ExpectNoProblems("print to PDF");
    EXPECT_FALSE(fMain->Status().contains("Wait")) << fMain->Status().toStdString();
    fDialogs
        .DriveDialog([&](QDialog &options) {
            Pick(options.findChild<QRadioButton *>("rbFile"));
            Pick(options.findChild<QRadioButton *>("rbFileRTF"));
            options.findChild<QLineEdit *>("edtFileName")->setText(rtf);
            QTest::mouseClick(options.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .AnswerMessage(mrNo);
    printVersion(1);
    ExpectNoProblems("print to rich text");

    // Both outputs from outside: every stem in order, the station's with its number; the RTF read back and
    // opened in LibreOffice.
    const QStringList stems = [] {
        QStringList all;
        for (int n = 1; n <= 10; ++n)
            all << QStringLiteral("Stem of question %1").arg(n);
        return all;
    }();
    if (Tool("pdftotext").isEmpty() || Tool("pdfinfo").isEmpty()) {
        std::cout << "pdftotext or pdfinfo is not installed: the PDF is not read back here\n";
    } else {
        const printtest::TPdfInfo info = printtest::PdfInfo(pdf);
        EXPECT_GE(info.Pages, 1);
        EXPECT_NEAR(info.Width, 595, 2);
        const QString text = printtest::PdfPages(pdf).join("\n").simplified();
        for (const QString &stem : stems)
            EXPECT_TRUE(text.contains(stem)) << stem.toStdString() << "\n" << text.toStdString();
        // The extended-matching question's four items take places 4 to 7: the station is the examination's
        // twelfth.
        EXPECT_TRUE(text.contains("12. Stem of question 9")) << "the station carries its examination number";
    }
    TRichDocument back;
    back.LoadRtf(testsupport::ReadFileBytes(rtf));
    EXPECT_EQ(back.PageSetup().MarginTop, 1440);
    const QString rtfText = back.Document().toPlainText().simplified();
    for (const QString &stem : stems)
        EXPECT_TRUE(rtfText.contains(stem)) << stem.toStdString();
    if (!printtest::OfficeInstalled()) {
        std::cout << "soffice is not installed: the rich-text file is not opened in LibreOffice here\n";
    } else {
        const QString office = printtest::OfficePdf(rtf, out.filePath(""));
        ASSERT_FALSE(office.isEmpty()) << "LibreOffice did not open " << rtf.toStdString();
        const QString text = printtest::PdfPages(office).join("\n").simplified();
        for (const QString &stem : stems)
            EXPECT_TRUE(text.contains(stem)) << "LibreOffice: " << stem.toStdString();
    }

    // The export offers neither QTI nor the delivery product's file for this examination, and says why.
    QString unavailable;
    fDialogs.DriveDialog([&](QDialog &d) {
        EXPECT_FALSE(d.findChild<QRadioButton *>("rbQTI")->isEnabled());
        EXPECT_FALSE(d.findChild<QRadioButton *>("rbFerncast")->isEnabled());
        unavailable = d.findChild<QLabel *>("lblUnavailable")->text();
        Shot(d, "32-export-refused");
        ExpectFits(d);
        QTest::mouseClick(d.findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    });
    fMain->Action("actExamExport")->trigger();
    ExpectNoProblems("export refused");
    EXPECT_TRUE(unavailable.contains("QTI has no form for")) << unavailable.toStdString();
    EXPECT_TRUE(unavailable.contains("one style")) << unavailable.toStdString();

    // Examinations 2 and 3 by a template over the categories: by percentages, and by minimum and maximum; the
    // preview shows the questions the template chose, ticked. With nothing left to draw the window says so at
    // Select, and no preview comes.
    const auto templateRun = [&](bool percentages, const QString &shot, const QString &most = QStringLiteral("2"),
                                 bool nothingLeft = false) {
        fDialogs
            .DriveDialog([](QDialog &select) {
                QTest::mouseClick(select.findChild<QPushButton *>("btnTemplate"), Qt::LeftButton);
            })
            .DriveDialog([&](QDialog &d) {
                const auto tick = [](QCheckBox *box) {
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
                };
                if (auto *grouping = d.findChild<QCheckBox *>("cbUseGrouping"); !grouping->isChecked())
                    tick(grouping);
                if (auto *filter = d.findChild<QCheckBox *>("cbUseTemplate"); filter->isChecked())
                    tick(filter);
                Pick(d.findChild<QRadioButton *>("rbCategories"));
                Pick(d.findChild<QRadioButton *>(percentages ? "rbPercentage" : "rbMinMax"));
                if (percentages) {
                    auto *total = d.findChild<QLineEdit *>("edtRandomQuestions");
                    total->setFocus();
                    QTest::keyClick(total, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(total, "2");
                    QTest::keyClick(total, Qt::Key_Tab);
                }
                Pick(d.findChild<QRadioButton *>("rbDisplaySelected"));
                Shot(d, shot + "-options");
                ExpectFits(d);
                auto *next = d.findChild<QPushButton *>("btnOK");
                QTest::mouseClick(next, Qt::LeftButton);
                auto *grid = d.findChild<QTableWidget *>("sgTemplate");
                ASSERT_TRUE(grid && grid->isVisible());
                ASSERT_EQ(grid->rowCount(), 2) << "the root and its category";
                // The root takes every question of the examination: all of the percentage, or one to two.
                const auto type = [&](int row, int column, const QString &text) {
                    const QModelIndex index = grid->model()->index(row, column);
                    const QPoint at = grid->visualRect(index).center();
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(index));
                    ASSERT_NE(editor, nullptr);
                    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(editor, text);
                    QTest::keyClick(editor, Qt::Key_Return);
                };
                int root = grid->item(0, 0)->text().trimmed().endsWith("Road") ? 0 : 1;
                if (percentages) {
                    type(root, 1, "100");
                    type(1 - root, 1, "0");
                } else {
                    type(root, 1, "1");
                    type(root, 2, most);
                    type(1 - root, 1, "0");
                    type(1 - root, 2, "0");
                }
                Shot(d, shot + "-grid");
                QTest::mouseClick(next, Qt::LeftButton); // Select
                Shot(d, shot + "-selected");
                QTest::mouseClick(next, Qt::LeftButton); // Finish
            });
        if (nothingLeft)
            fDialogs.AnswerMessage(mrOK);
        else
            fDialogs.DriveDialog(AddAllPreviewed(shot + "-preview", &previewed, false));
        fMain->Action("actExamQnSelect")->trigger();
    };
    const int byRange = NewExam("Road range");
    ASSERT_TRUE(OpenExam(byRange));
    templateRun(false, "34-template-minmax");
    ExpectNoProblems("template by minimum and maximum");
    const QList<int> ranged = Distinct(PlacedNumbers(byRange));
    EXPECT_GE(ranged.size(), 1);
    EXPECT_LE(ranged.size(), 2);
    for (int n : ranged)
        EXPECT_TRUE(n >= 1 && n <= 6) << "from the root only: " << n;
    // Again on the same examination, with no maximum: the template draws the root's questions that the
    // examination does not hold yet, so each one it adds is new there and none is refused as there already.
    templateRun(false, "34a-template-minmax-again", QStringLiteral("0"));
    ExpectNoProblems("template with questions already in the examination");
    const QList<int> rangedAgain = Distinct(PlacedNumbers(byRange));
    EXPECT_EQ(rangedAgain.size(), 6) << "the root's six questions, each once";
    for (int n : ranged)
        EXPECT_TRUE(rangedAgain.contains(n)) << n;
    // A third time nothing of the root is left: the window says so before Finish, and nothing is added.
    const int messagesBefore = int(fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size());
    templateRun(false, "34b-template-nothing-left", QStringLiteral("0"), true);
    ExpectNoProblems("template with nothing left to draw");
    EXPECT_EQ(Distinct(PlacedNumbers(byRange)), rangedAgain);
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(int(messages.size()), messagesBefore + 1);
    EXPECT_TRUE(messages.back().Text.startsWith("Fewer Questions could be found than were asked for:\n") &&
                messages.back().Text.contains(": 0 of 1\n(Questions already in the Examination are not drawn again.)"))
        << messages.back().Text.toStdString();
    const int byTemplate = NewExam("Road template");
    ASSERT_TRUE(OpenExam(byTemplate));
    templateRun(true, "33-template-percent");
    ExpectNoProblems("template by percentages");
    const QList<int> more = Distinct(PlacedNumbers(byTemplate));
    EXPECT_GE(more.size(), 1);
    EXPECT_LE(more.size(), 2);
    for (int n : more)
        EXPECT_TRUE(n >= 1 && n <= 6) << "from the root only: " << n;

    // Locked and exported to QTI: the zip holds well-formed XML that the program reads back as questions.
    SelectExam(byTemplate);
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
    fMain->Action("actExamLock")->trigger();
    SelectExam(byTemplate);
    const QString zip = out.filePath("template.zip");
    fDialogs
        .DriveDialog([&](QDialog &d) {
            auto *qti = d.findChild<QRadioButton *>("rbQTI");
            ASSERT_TRUE(qti->isEnabled());
            Pick(qti);
            d.findChild<QLineEdit *>("edtFileName")->setText(zip);
            Shot(d, "35-export-qti");
            QTest::mouseClick(d.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .AnswerMessage(mrOK);
    fMain->Action("actExamExport")->trigger();
    ExpectNoProblems("QTI");
    ASSERT_TRUE(QFileInfo::exists(zip));
    if (Tool("unzip").isEmpty() || Tool("xmllint").isEmpty()) {
        std::cout << "unzip or xmllint is not installed: the QTI XML is not checked from outside here\n";
    } else {
        const auto [listed, names] = RunTool("unzip", {"-Z1", zip});
        ASSERT_TRUE(listed) << names.toStdString();
        int xml = 0;
        for (const QString &name : names.split('\n', Qt::SkipEmptyParts)) {
            if (!name.endsWith(".xml"))
                continue;
            ++xml;
            QDir().mkpath(out.filePath("qti"));
            ASSERT_TRUE(RunTool("unzip", {"-o", "-q", zip, name, "-d", out.filePath("qti")}).first);
            const auto [wellFormed, said] = RunTool("xmllint", {"--noout", "--nonet", out.filePath("qti/" + name)});
            EXPECT_TRUE(wellFormed) << name.toStdString() << ": " << said.toStdString();
        }
        EXPECT_GT(xml, 0) << names.toStdString();
    }
    TQTIImportOptions read;
    read.Bank = QStringLiteral("ROAD");
    TQTIImporter importer(read);
    TScriptedPrompts prompts;
    prompts.Answer(TPromptAnswer::NoToAll);
    importer.Prompts = &prompts;
    EXPECT_TRUE(importer.ImportQTI(zip)) << importer.Errors().join("; ").toStdString();
    // The road's questions were written without keys, none being chosen for them, and the import says so of each.
    const QRegularExpression keyless(QStringLiteral("^Question Road [^:]+: (every choice scores 0|ticking its "
                                                    "statements changes nothing in its score), so it has no answer "
                                                    "key: it was imported without one\\.$"));
    for (const QString &line : importer.Errors())
        EXPECT_TRUE(keyless.match(line).hasMatch()) << line.toStdString();
    EXPECT_EQ(importer.Imported().size(), Distinct(more).size()) << "every question of the examination read back";

    // Examination 3 of single answers only, by hand, locked and exported as the delivery product's file.
    const int single = NewExam("Road single");
    ASSERT_TRUE(OpenExam(single));
    fDialogs
        .DriveDialog([](QDialog &select) {
            // The selector comes back on the category search it did last; the number box is taken again.
            Pick(select.findChild<QRadioButton *>("rbNumber"));
            auto *numbers = select.findChild<QPlainTextEdit *>("edtNumber");
            EXPECT_TRUE(numbers->isEnabled());
            numbers->setFocus();
            QTest::keyClicks(numbers, "1, 5 6");
            QTest::mouseClick(select.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .DriveDialog(AddAllPreviewed("36-selector-single", &previewed));
    fMain->Action("actExamQnSelect")->trigger();
    ExpectNoProblems("single answers by hand");
    EXPECT_EQ(PlacedNumbers(single), QList<int>({1, 5, 6}));
    SelectExam(single);
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); });
    fMain->Action("actExamLock")->trigger();
    SelectExam(single);
    const QString exm = out.filePath("single.exm");
    fDialogs
        .DriveDialog([&](QDialog &d) {
            auto *exchangeFile = d.findChild<QRadioButton *>("rbFerncast");
            ASSERT_TRUE(exchangeFile->isEnabled());
            Pick(exchangeFile);
            d.findChild<QLineEdit *>("edtFileName")->setText(exm);
            Shot(d, "37-export-exchange");
            QTest::mouseClick(d.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
        })
        .AnswerMessage(mrOK);
    fMain->Action("actExamExport")->trigger();
    ExpectNoProblems("exchange file");
    const TExchangeFileView exchange = ReadExchangeFile(testsupport::ReadFileBytes(exm));
    EXPECT_TRUE(exchange.Valid);
    EXPECT_TRUE(exchange.Stopped.isEmpty()) << exchange.Stopped.toStdString();
    ASSERT_EQ(exchange.Exams.size(), 1u);
    EXPECT_EQ(exchange.Exams[0].Questions.size(), 3u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM locks"), 0) << "every lock of the road given back";
}

// A teacher's edits on the road: an edit cancelled with changes typed is asked about and goes on, then is thrown away
// only when the teacher says so; a save keeps the category tree as it was, opened out where it was and on the same
// category, so that no row moves under the mouse.
TEST_P(MainRoad, ACancelledEditWithChangesIsAskedAboutAndASaveKeepsTheCategoryTree)
{
    TProgramWatchdog watchdog(std::chrono::seconds(55));
    ASSERT_NO_FATAL_FAILURE(OpenNewBank("Keep"));
    Defaults->QuestionValidate = false;
    // The window the teacher works in is the active one.
    fMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fMain.get()));
    TfrmCategoryChild *pane = fMain->CategoryChild();
    QTreeWidget *tree = pane->tvwCategories;
    const auto click = [tree](QTreeWidgetItem *node) {
        ASSERT_NE(node, nullptr);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    };
    // A new category is named where it opens, in the tree, and Enter ends the name.
    const auto addNamed = [&](const QString &name) {
        fMain->Action("actAddCategory")->trigger();
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };
    // Two categories under the root, the first with one of its own: the first opened out, the second chosen.
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    click(root);
    addNamed("Limbs");
    click(root);
    addNamed("Head");
    ASSERT_EQ(root->childCount(), 2);
    click(root->child(0));
    addNamed("Hand");
    pane->SaveCategories();
    ASSERT_TRUE(root->child(0)->isExpanded());
    click(root->child(1));
    const int chosen = pane->CurrentCategory();
    const QRect row = tree->visualItemRect(root->child(1));

    // A question in it.
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); })
        .DriveDialog([](QDialog &d) {
            auto *stem = d.findChild<TOvCustomRichEdit *>("redQuestion");
            stem->setFocus();
            QTest::keyClicks(stem, "Which nerve supplies the thumb?");
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnOK, Qt::LeftButton);
        })
        .AnswerInput(true, "Written on the road");
    fMain->Action("actAddQuestion")->trigger();
    ExpectNoProblems("the question in the chosen category");
    ASSERT_EQ(Count("SELECT COUNT(*) FROM qn WHERE bank = 'KEEP' AND status = 2"), 1);

    // Edited, the change typed, cancelled: asked, the teacher goes on editing, cancels again and discards.
    TfrmQuestionChild *questions = fMain->QuestionChild();
    questions->SelectOnly(0);
    bool keptOpen = false;
    fDialogs
        .DriveDialog([&](QDialog &d) {
            auto *stem = d.findChild<TOvCustomRichEdit *>("redQuestion");
            stem->setFocus();
            QTest::keyClick(stem, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(stem, " Not saved.");
            Shot(d, "40-editor-with-changes");
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnCancel, Qt::LeftButton);
            keptOpen = d.isVisible();
            QTest::keyClick(stem, Qt::Key_Escape);
        })
        .AnswerMessage(mrCancel)
        .AnswerMessage(mrNo);
    fMain->Action("actEditQuestion")->trigger();
    ExpectNoProblems("a cancelled edit with changes");
    EXPECT_TRUE(keptOpen);
    const auto asked = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_TRUE(asked.back().Text.startsWith("Question 1 has changes that are not saved."))
        << asked.back().Text.toStdString();
    // Both times the teacher chose between Save, Discard and Cancel.
    for (size_t i = asked.size() - 2; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].Buttons, TMsgDlgButtons(mbYes) | mbNo | mbCancel);
        EXPECT_EQ(asked[i].Captions.value(mbYes), "&Save");
        EXPECT_EQ(asked[i].Captions.value(mbNo), "&Discard");
    }
    TQuestion stored;
    ASSERT_TRUE(TQuestionStore::Load(stored, "KEEP", 1, llAll));
    EXPECT_EQ(Plain(stored.Text(0)->Text()), "Which nerve supplies the thumb?");

    // Edited and saved: the tree is as it was.
    questions->SelectOnly(0);
    fDialogs
        .DriveDialog([](QDialog &d) {
            auto *stem = d.findChild<TOvCustomRichEdit *>("redQuestion");
            stem->setFocus();
            QTest::keyClick(stem, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(stem, " The median nerve?");
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnOK, Qt::LeftButton);
        })
        .AnswerInput(true, "Asked more plainly");
    fMain->Action("actEditQuestion")->trigger();
    ExpectNoProblems("a save");
    ASSERT_TRUE(TQuestionStore::Load(stored, "KEEP", 1, llAll));
    EXPECT_EQ(Plain(stored.Text(0)->Text()), "Which nerve supplies the thumb? The median nerve?");
    QApplication::processEvents();
    root = tree->topLevelItem(0);
    ASSERT_TRUE(root && root->childCount() == 2);
    EXPECT_TRUE(root->child(0)->isExpanded()) << "the opened category stays open";
    EXPECT_EQ(tree->currentItem(), root->child(1));
    EXPECT_EQ(pane->CurrentCategory(), chosen);
    EXPECT_EQ(tree->visualItemRect(root->child(1)), row) << "the row stays under the mouse";
    Shot(*fMain, "41-questions-view-after-save");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM locks"), 0);
}

// The database server goes away while a question is open in its editor (its sessions ended and new ones refused,
// as a stopped server refuses them) and comes back: each save meanwhile says the connection could not be opened
// again and keeps the user's text in the editor, the program goes on answering, and once the server is back the
// next OK saves, as does a later edit.
TEST_P(MainRoad, AServerAwayUnderAnOpenEditorIsSaidAndTheSaveGoesInOnceItIsBack)
{
    if (GetParam() != TRoadBackend::PostgreSQL)
        GTEST_SKIP() << "only a database server can go away under the program";
    TProgramWatchdog watchdog(std::chrono::seconds(55));
    const auto server = [this](bool here) { ServerHere(here); };
    const auto typeInto = [](QDialog &d, const QString &text) {
        auto *stem = d.findChild<TOvCustomRichEdit *>("redQuestion");
        ASSERT_NE(stem, nullptr);
        stem->setFocus();
        QTest::keyClick(stem, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(stem, text);
    };
    ASSERT_NO_FATAL_FAILURE(OpenNewBank("Away"));
    Defaults->QuestionValidate = false;
    QString kept;
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); })
        .DriveDialog([&](QDialog &d) {
            typeInto(d, "Typed before the server went");
            server(false);
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnOK, Qt::LeftButton);
        })
        .AnswerInput(true, "New")
        .AnswerMessage(mrOK)
        .DriveDialog([&](QDialog &d) {
            kept = d.findChild<TOvCustomRichEdit *>("redQuestion")->toPlainText();
            // Still away: the second try is refused the same way.
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnOK, Qt::LeftButton);
        })
        .AnswerInput(true, "New")
        .AnswerMessage(mrOK)
        .DriveDialog([&](QDialog &d) {
            server(true);
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnOK, Qt::LeftButton);
        })
        .AnswerInput(true, "New");
    fMain->Action("actAddQuestion")->trigger();
    ExpectNoProblems("saved once the server was back");
    EXPECT_EQ(kept, "Typed before the server went");
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_GE(messages.size(), 2u);
    for (size_t i = messages.size() - 2; i < messages.size(); ++i) {
        EXPECT_TRUE(messages[i].Text.startsWith("Question 1 could not be saved:")) << messages[i].Text.toStdString();
        EXPECT_TRUE(messages[i].Text.contains("could not be opened again")) << messages[i].Text.toStdString();
        EXPECT_TRUE(messages[i].Text.contains("Your changes are kept")) << messages[i].Text.toStdString();
    }
    TQuestion stored;
    ASSERT_TRUE(TQuestionStore::Load(stored, "AWAY", 1, llAll));
    ASSERT_FALSE(stored.Texts().empty());
    EXPECT_TRUE(Plain(stored.Text(0)->Text()).contains("Typed before the server went"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM locks"), 0);

    // The server goes while the question is open again and the user gives up: the editor closes without ending
    // the program, and once the server is back the question opens for editing and saves.
    TfrmQuestionChild *questions = fMain->QuestionChild();
    questions->RefreshData(nullptr);
    questions->SelectOnly(0);
    fDialogs
        .DriveDialog([&](QDialog &d) {
            typeInto(d, " and lost");
            server(false);
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnCancel, Qt::LeftButton);
        })
        .AnswerMessage(mrNo); // the typed words discarded
    fMain->Action("actEditQuestion")->trigger();
    ExpectNoProblems("given up while the server was away");
    server(true);
    questions->RefreshData(nullptr);
    questions->SelectOnly(0);
    bool editable = false;
    fDialogs
        .DriveDialog([&](QDialog &d) {
            editable = static_cast<TfrmQuestionEdit &>(d).btnOK->isEnabled();
            typeInto(d, " and edited");
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnOK, Qt::LeftButton);
        })
        .AnswerInput(true, "Edited");
    fMain->Action("actEditQuestion")->trigger();
    EXPECT_TRUE(editable);
    ASSERT_TRUE(TQuestionStore::Load(stored, "AWAY", 1, llAll));
    EXPECT_EQ(Plain(stored.Text(0)->Text()), "Typed before the server went and edited");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM locks"), 0);
}

// The server goes away while the questions view is shown and the user moves between the views: each move that
// needs the database says the connection could not be opened again, and once the server is back the views open
// again and show what is stored, instead of the window staying frozen between two views.
TEST_P(MainRoad, ViewsChangedWhileTheServerIsAwayOpenOnceItIsBack)
{
    if (GetParam() != TRoadBackend::PostgreSQL)
        GTEST_SKIP() << "only a database server can go away under the program";
    TProgramWatchdog watchdog(std::chrono::seconds(55));
    ASSERT_NO_FATAL_FAILURE(OpenNewBank("Away"));
    ServerHere(false);
    const size_t before = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message).size();
    // The banks view also says its list could not be read; every move is asked whether to see the details.
    fDialogs.AnswerMessage(mrOK).AnswerMessage(mrNo);
    fMain->Action("actViewBanks")->trigger();
    fDialogs.AnswerMessage(mrNo);
    fMain->Action("actViewQuestions")->trigger();
    fDialogs.AnswerMessage(mrNo);
    fMain->Action("actViewExams")->trigger();
    ExpectNoProblems("moves while the server was away");
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), before + 4);
    EXPECT_EQ(messages[before].Text, "Cannot open Bank table 'banks.db'.");
    for (size_t i = before + 1; i < messages.size(); ++i)
        EXPECT_TRUE(messages[i].Text.contains("could not be opened again")) << messages[i].Text.toStdString();

    ServerHere(true);
    fMain->Action("actViewBanks")->trigger();
    EXPECT_TRUE(fMain->updatesEnabled());
    ASSERT_TRUE(fMain->BankChild()->isVisible());
    EXPECT_EQ(fMain->BankChild()->dbgBanks->model()->rowCount(), 1);
    fMain->Action("actViewExams")->trigger();
    EXPECT_TRUE(Exams() && Exams()->isVisible());
    Shot(*fMain, "60-views-after-the-server-came-back");
    ExpectNoProblems("moves once the server was back");
}

// The road to a server the program reaches through a proxy that the test can make fall silent.
class MainRoadBehindProxy : public MainRoad
{
protected:
    void SetUp() override
    {
        const QString settings = qEnvironmentVariable("TOLLHAVEN_TEST_PG");
        if (!settings.isEmpty()) {
            fProxy = std::make_unique<TServerProxy>(testsupport::ConnectionSetting(settings, "host"),
                                                    testsupport::ConnectionSetting(settings, "port").toInt());
            ASSERT_GT(fProxy->Port(), 0);
        }
        MainRoad::SetUp();
    }
};

// The server falls silent (it keeps the connection and answers nothing, the system still acknowledging what is
// sent) while a question is open in its editor: the save is given up within the program's bound with the message
// of a lost connection, the user's text stays in the editor, and once the server answers again the next OK saves.
TEST_P(MainRoadBehindProxy, AServerThatFallsSilentUnderAnOpenEditorIsGivenUpInTimeAndTheSaveGoesInOnceItAnswers)
{
    TProgramWatchdog watchdog(std::chrono::seconds(55));
    const TServerWaitLimits limits = ServerWaitLimits();
    // Only the time before a lost connection is tried again is shortened, so the road need not wait it out.
    SetServerWaitLimits({limits.Quiet, limits.Look, std::chrono::milliseconds(500)});
    struct TRestore {
        TServerWaitLimits Limits;
        ~TRestore() { SetServerWaitLimits(Limits); }
    } restore{limits};
    ASSERT_NO_FATAL_FAILURE(OpenNewBank("Silent"));
    Defaults->QuestionValidate = false;
    QElapsedTimer took;
    qint64 givenUpAfter = -1;
    QString kept;
    fDialogs.DriveDialog([](QDialog &d) { d.findChild<QPushButton *>("btnOK")->click(); })
        .DriveDialog([&](QDialog &d) {
            auto *stem = d.findChild<TOvCustomRichEdit *>("redQuestion");
            ASSERT_NE(stem, nullptr);
            stem->setFocus();
            QTest::keyClicks(stem, "Typed before the server fell silent");
            fProxy->SetMode(TServerProxy::TMode::Silent);
            took.start();
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnOK, Qt::LeftButton);
        })
        .AnswerInput(true, "New")
        .AnswerMessage(mrOK)
        .DriveDialog([&](QDialog &d) {
            givenUpAfter = took.elapsed();
            kept = d.findChild<TOvCustomRichEdit *>("redQuestion")->toPlainText();
            fProxy->SetMode(TServerProxy::TMode::Carrying);
            QThread::msleep(600);
            QTest::mouseClick(static_cast<TfrmQuestionEdit &>(d).btnOK, Qt::LeftButton);
        })
        .AnswerInput(true, "New");
    fMain->Action("actAddQuestion")->trigger();
    ExpectNoProblems("saved once the server answered again");
    EXPECT_GE(givenUpAfter, 0);
    EXPECT_LT(givenUpAfter, (limits.Quiet + limits.Look).count() + 3000);
    EXPECT_EQ(kept, "Typed before the server fell silent");
    const auto messages = fDialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().Text.startsWith("Question 1 could not be saved:"))
        << messages.back().Text.toStdString();
    EXPECT_TRUE(messages.back().Text.contains("did not answer in time")) << messages.back().Text.toStdString();
    EXPECT_TRUE(messages.back().Text.contains("Your changes are kept")) << messages.back().Text.toStdString();
    TQuestion stored;
    ASSERT_TRUE(TQuestionStore::Load(stored, "SILENT", 1, llAll));
    ASSERT_FALSE(stored.Texts().empty());
    EXPECT_EQ(Plain(stored.Text(0)->Text()), "Typed before the server fell silent");
}

INSTANTIATE_TEST_SUITE_P(MainRoadBehindProxy, MainRoadBehindProxy, ::testing::Values(TRoadBackend::PostgreSQL),
                         RoadBackendName);

INSTANTIATE_TEST_SUITE_P(MainRoad, MainRoad, ::testing::Values(TRoadBackend::SQLite, TRoadBackend::PostgreSQL),
                         RoadBackendName);

} // namespace
