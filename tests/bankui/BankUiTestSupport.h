/*
 * Swaps test objects into the globals Defaults and MainFormIntf and puts the previous ones back on
 * destruction. The settings get their connection, user and audit hook before they are installed,
 * and the main form builds its actions and menu before it is. Each destructor restores what its
 * own constructor found, so nested objects must go in reverse order of construction. The fixture
 * creates its settings once the schema is up and drops them before the schema goes.
 */
#pragma once
// What the bank windows need around them in a test: a settings object of the test's own on the test database
// (auditing into a list), and a main window that only holds the shared actions and menu the views bind.
#include "data/Defaults.h"
#include "model/Bank.h"
#include "shell/MainFormIntf.h"
#include "shell/SharedActions.h"
#include "tests/dbsupport/DbTestEnv.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <map>
#include <memory>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
// GoogleTest finds this by argument-dependent lookup, so it stays in the global namespace. The
// list {"a", "b"} prints as [a; b].
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral("; ")).toStdString() << ']';
}

class TTestSettings
{
public:
    explicit TTestSettings(const QString &connectionName) : fDefaults(std::make_unique<TDefaults>())
    {
        fDefaults->SetConnectionName(connectionName);
        fDefaults->SetTempFilesDir(fDir.path());
        fDefaults->Connected = true;
        fDefaults->LastUser = QStringLiteral("Administrator");
        fDefaults->SetCurrentUser(QStringLiteral("Administrator"), true);
        fDefaults->AuditEnabled = true;
        // The hook captures this, so the object must keep its address; the deleted copy operations
        // ensure that. Text "saved" for bank ANATOMY is kept as "ANATOMY: saved".
        fDefaults->AuditHook = [this](const QString &text, const QString &, const QString &bank, int) {
            AuditLines << bank + QStringLiteral(": ") + text;
        };
        fPrevious = Defaults.Replace(fDefaults.get());
        fDefaults->LoadSettings(false);
    }
    // Runs before the members are destroyed, so the global no longer points at fDefaults when that
    // is deleted.
    ~TTestSettings() { Defaults.Replace(fPrevious); }
    TTestSettings(const TTestSettings &) = delete;
    TTestSettings &operator=(const TTestSettings &) = delete;
    TDefaults *operator->() const { return fDefaults.get(); }

    QStringList AuditLines;

private:
    QTemporaryDir fDir;
    // Declared after AuditLines and fDir and so destroyed before them: the hook's list and the
    // folder outlast the settings that use them.
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
};

class TTestMainForm : public IMainForm
{
public:
    TTestMainForm()
    {
        for (const char *name :
             {"actBankNew", "actBankDelete", "actBankEdit", "actBankUndelete", "actBankSaveAs", "actBankOpen",
              "actBankViewAuditLog", "actBankObjectives", "actBankOverview", "actRefresh"}) {
            auto *a = new QAction(&fOwner);
            a->setObjectName(QString::fromLatin1(name));
            SetActionCaption(a, QString::fromLatin1(name).mid(7));
            fActions[QString::fromLatin1(name)] = a;
        }
        fBankMenu = new QMenu(&fOwner);
        fBankMenu->setObjectName(QStringLiteral("mnuBank"));
        fBankMenu->menuAction()->setVisible(false);
        fPrevious = MainFormIntf;
        MainFormIntf = this;
    }
    ~TTestMainForm() override { MainFormIntf = fPrevious; }

    void EnableSideBarInteraction(bool) override {}
    void SetStatus(const QString &text) override { Status = text; }
    QAction *Action(const QString &name) const override
    {
        const auto found = fActions.find(name);
        return found == fActions.end() ? nullptr : found->second;
    }
    QMenu *Menu(const QString &name) const override { return name == "mnuBank" ? fBankMenu : nullptr; }
    void ConfigureToolbar(QWidget *) override {}
    void SetActions() override { ++SetActionsCount; }
    void EnableAll(bool) override {}
    TBank *CurrentBank() const override { return fCurrentBank; }
    void SetCurrentBank(TBank *bank) override { fCurrentBank = bank; }
    // With no current bank an empty string is recorded, so the call still shows in the list.
    void OpenCurrentBank() override { OpenedBanks << (fCurrentBank ? fCurrentBank->FileName() : QString()); }

    QString Status;
    int SetActionsCount = 0;
    QStringList OpenedBanks;

private:
    // Parent of the actions and the menu, which it deletes; fActions and fBankMenu hold plain
    // pointers to them.
    QWidget fOwner;
    std::map<QString, QAction *> fActions;
    QMenu *fBankMenu = nullptr;
    TBank *fCurrentBank = nullptr;
    IMainForm *fPrevious = nullptr;
};

// A database test of the bank windows: the full schema and a settings object of the test's own on it.
class BankUiDbTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // Returning here leaves fSettings null, so a derived SetUp must test it before use.
        if (IsSkipped() || HasFatalFailure())
            return;
        fSettings = std::make_unique<TTestSettings>(Db().connectionName());
    }
    void TearDown() override
    {
        fSettings.reset();
        SchemaDbTest::TearDown();
    }
    // Null when the case is skipped.
    std::unique_ptr<TTestSettings> fSettings;
};
