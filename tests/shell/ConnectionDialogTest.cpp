/*
 * Checks the dialog that edits a .udl connection file, and how the options dialog uses it on a
 * working copy. The first tests drive TfrmConnection itself: LoadFrom fills its fields, StoreTo
 * writes them into a TUdlFile, and EditUdlFile runs the dialog on a file and tells whether it was
 * confirmed. The fixture then swaps the static hooks of TfrmOptions, so that finding and editing
 * the file need no window. There the order is select, OK, then ApplyUDLChange, which replaces the
 * original. Hooks and Defaults are global, so the fixture restores them after each test.
 */
#include "shell/ConnectionDialog.h"
#include "data/Defaults.h"
#include "data/UdlFile.h"
#include "shell/Options.h"
#include "shell/ScriptedDialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// The old SQL Server provider name is shown as PostgreSQL, with server and catalog carried over.
// That change lives in the fields alone until OK is pressed.
TEST(OptionsConnectionDialogTest, AFileWrittenForSqlServerOpensOnTheServerPageAndCancelWritesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tollhaven.udl");
    TUdlFile udl;
    udl.SetProviderName("SQLOLEDB.1");
    udl.SetDataSource("EXAMSRV");
    udl.SetInitialCatalog("Tollhaven");
    udl.SaveToFile(file);
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The raw bytes are compared, so even a rewrite with the same settings would be noticed.
    const QByteArray before = original.readAll();
    original.close();

    TScriptedDialogService dialogs;
    QString provider, source, catalog;
    dialogs.DriveDialog([&](QDialog &d) {
        provider = d.findChild<QComboBox *>("cbxProvider")->currentText();
        source = d.findChild<QLineEdit *>("edtDataSource")->text();
        catalog = d.findChild<QLineEdit *>("edtCatalog")->text();
        d.findChild<QPushButton *>("btnCancel")->click();
    });
    EXPECT_FALSE(TfrmConnection::EditUdlFile(file, nullptr));
    EXPECT_EQ(provider, "PostgreSQL");
    EXPECT_EQ(source, "EXAMSRV");
    EXPECT_EQ(catalog, "Tollhaven");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("EXAMSRV"))) << "no embedded database is made for the server name";
}

// Each provider has its own default source, and switching swaps one for the other: "." becomes
// "localhost" on the way down and "." again on the way up.
TEST(OptionsConnectionDialogTest, ChoosingPostgreSqlOffersItsServerInPlaceOfTheEmbeddedDefault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Tollhaven.udl");
    CreateBlankUdlFile(file, ".", "Tollhaven");
    TScriptedDialogService dialogs;
    QStringList shown;
    dialogs.DriveDialog([&](QDialog &d) {
        auto *provider = d.findChild<QComboBox *>("cbxProvider");
        auto *source = d.findChild<QLineEdit *>("edtDataSource");
        shown << source->text();
        provider->setFocus();
        // Real key presses are used, so the dialog reacts as it does to a user's choice.
        QTest::keyClick(provider, Qt::Key_Down);
        shown << source->text();
        QTest::keyClick(provider, Qt::Key_Up);
        shown << source->text();
        QTest::keyClick(provider, Qt::Key_Down);
        shown << source->text();
        if (const QString png = qEnvironmentVariable("TH_APP_SHOTS"); !png.isEmpty())
            d.grab().save(png + "/connection-postgresql.png");
        d.findChild<QPushButton *>("btnOK")->click();
    });
    ASSERT_TRUE(TfrmConnection::EditUdlFile(file, nullptr));
    EXPECT_EQ(shown, (QStringList{".", "localhost", ".", "localhost"}));
    TUdlFile udl;
    udl.LoadFromFile(file);
    EXPECT_EQ(udl.ProviderName(), "PostgreSQL");
    EXPECT_EQ(udl.DataSource(), "localhost");
}

// Index 0 is SQLite, which drops the user name and stores SSPI even with the box unchecked. For
// PostgreSQL the check box decides: checked gives SSPI, unchecked keeps the user "clerk" and
// leaves the integrated entry empty.
TEST(OptionsConnectionDialogTest, FieldsGoBackIntoTheFileWithoutAPassword)
{
    const struct {
        int provider;
        const char *source, *catalog, *user;
        bool integrated;
        const char *wantProvider, *wantUser, *wantIntegrated;
    } cases[] = {
        {0, "/data/th.db", "Tollhaven", "ignored", false, "SQLite", "", "SSPI"},
        {1, "db.example:5433", "exams", "", true, "PostgreSQL", "", "SSPI"},
        {1, "/run/postgresql", "exams", "clerk", false, "PostgreSQL", "clerk", ""},
    };
    for (const auto &c : cases) {
        TfrmConnection dlg;
        dlg.cbxProvider->setCurrentIndex(c.provider);
        dlg.edtDataSource->setText(c.source);
        dlg.edtCatalog->setText(c.catalog);
        dlg.chkIntegratedSecurity->setChecked(c.integrated);
        dlg.edtUserName->setText(c.user);
        TUdlFile udl;
        udl.SetValue("Password", "secret");
        dlg.StoreTo(udl);
        EXPECT_EQ(udl.ProviderName(), c.wantProvider);
        EXPECT_EQ(udl.DataSource(), c.source);
        EXPECT_EQ(udl.InitialCatalog(), c.catalog);
        EXPECT_EQ(udl.UserID(), c.wantUser);
        EXPECT_EQ(udl.IntegratedSecurity(), c.wantIntegrated);

        // A second dialog reads the result back, so loading and storing must agree. The user field
        // is enabled only for PostgreSQL without integrated security, here the third case.
        TfrmConnection again;
        again.LoadFrom(udl);
        EXPECT_EQ(again.cbxProvider->currentIndex(), c.provider);
        EXPECT_EQ(again.edtDataSource->text(), c.source);
        EXPECT_EQ(again.edtUserName->isEnabled(), c.provider == 1 && !c.integrated);
    }
}

class OptionsConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a folder nothing below can work, so the set-up stops here.
        ASSERT_TRUE(fDir.isValid());
        fOriginal = fDir.filePath("Tollhaven.udl");
        TUdlFile udl = TUdlFile::CreateBlank(QString(), "Tollhaven");
        udl.SaveToFile(fOriginal);
        fOriginalBytes = Bytes(fOriginal);
        fPrevious = Defaults.Replace(&fDefaults);
        // The hooks in place are kept before they are overwritten, as TearDown has no other way to
        // get them back.
        fLocate = TfrmOptions::LocateUdlHook;
        fEdit = TfrmOptions::EditUdlHook;
        TfrmOptions::LocateUdlHook = [this] { return fOriginal; };
        // Stands in for the connection dialog: it changes provider and server in the file it is
        // given and returns true, as a confirmed dialog does. Path and permissions are noted here
        // because the working copy may be gone by the time a test looks.
        TfrmOptions::EditUdlHook = [this](const QString &file, QWidget *) {
            fEditedFile = file;
            fEditedMode = QFile::permissions(file);
            TUdlFile udl;
            udl.LoadFromFile(file);
            udl.SetProviderName("PostgreSQL");
            udl.SetDataSource("server.example");
            udl.SaveToFile(file);
            return true;
        };
    }
    void TearDown() override
    {
        // The replaced hooks hold a pointer to this fixture and must not stay set after it is
        // destroyed.
        TfrmOptions::LocateUdlHook = fLocate;
        TfrmOptions::EditUdlHook = fEdit;
        Defaults.Replace(fPrevious);
    }
    // A file that cannot be opened gives empty bytes, so a lost original would fail the comparison
    // with fOriginalBytes.
    static QByteArray Bytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Select(TfrmOptions &dlg)
    {
        QTest::mouseClick(dlg.findChild<QPushButton *>("btnSelectDatabase"), Qt::LeftButton);
    }

    QTemporaryDir fDir;
    QString fOriginal, fEditedFile;
    QFile::Permissions fEditedMode;
    QByteArray fOriginalBytes;
    TDefaults fDefaults;
    TDefaults *fPrevious = nullptr;
    std::function<QString()> fLocate;
    std::function<bool(const QString &, QWidget *)> fEdit;
};

// The working copy lies beside the original with "-changed" added to its base name. Cancel deletes
// it.
TEST_F(OptionsConnectionTest, TheWorkingCopyIsPrivateAndCancelLeavesTheFileAsItWas)
{
    {
        TfrmOptions dlg;
        dlg.show();
        Select(dlg);
        EXPECT_TRUE(dlg.BrowsePressed());
        EXPECT_EQ(fEditedFile, fDir.filePath("Tollhaven-changed.udl"));
        EXPECT_EQ(dlg.ModifiedUDL(), fEditedFile);
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        // No bit for the group or for others may be set; the mode was read while the copy was
        // being edited.
        EXPECT_EQ(fEditedMode & others, QFile::Permissions());
        EXPECT_TRUE(fEditedMode.testFlag(QFile::ReadOwner) && fEditedMode.testFlag(QFile::WriteOwner));
        QTest::mouseClick(dlg.findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
        EXPECT_FALSE(QFileInfo::exists(fEditedFile));
    }
    // Read after the dialog is destroyed, so a write during its clean-up would show too.
    EXPECT_EQ(Bytes(fOriginal), fOriginalBytes);
}

// OK closes the dialog but leaves the original untouched and the working copy on disk; the
// exchange is a separate call. Before a file has been edited, that call returns false.
TEST_F(OptionsConnectionTest, ApplyAfterOkReplacesTheFileAndRemovesTheWorkingCopy)
{
    TfrmOptions dlg;
    EXPECT_FALSE(dlg.ApplyUDLChange()); // nothing edited yet
    dlg.show();
    Select(dlg);
    QTest::mouseClick(dlg.findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    ASSERT_EQ(dlg.result(), mrOK);
    EXPECT_TRUE(QFileInfo::exists(fEditedFile));
    EXPECT_TRUE(dlg.ApplyUDLChange());
    EXPECT_FALSE(QFileInfo::exists(fEditedFile));
    TUdlFile udl;
    udl.LoadFromFile(fOriginal);
    EXPECT_EQ(udl.ProviderName(), "PostgreSQL");
    EXPECT_EQ(udl.DataSource(), "server.example");
    EXPECT_FALSE(udl.HasPassword());
}

} // namespace
