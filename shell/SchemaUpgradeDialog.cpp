/*
 * Shows the dialog that creates or converts a database, and supplies the warning, error and log-on
 * prompts around that work. RunUpgradeDialog fills in the names and mode, hooks DoUpgrade to
 * OnStart and runs the dialog modally; showEvent then picks the wording. Start runs the work
 * synchronously inside its click handler, so the window stays alive only because the progress
 * setters process events as they are called. The result is mrOK after a successful run.
 */
#include "shell/SchemaUpgradeDialog.h"
#include "data/Recordset.h"
#include "data/User.h"
#include "shell/FormBuilder.h"
#include "shell/Login.h"
#include "shell/UIHelpers.h"
#include "util/Exceptions.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TfrmUpgrade::TfrmUpgrade(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmUpgrade");
    // Customised hints without a close button leave Start and Quit as the visible ways on.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QVBoxLayout(this);
    lbInfo = build.Label("lbInfo");
    lbInfo->setWordWrap(true);
    // A fixed-size dialog otherwise wraps its message to the width of the button row.
    lbInfo->setMinimumWidth(460);
    lbImportant = build.Label("lbImportant", "IMPORTANT");
    QFont bold = lbImportant->font();
    bold.setBold(true);
    lbImportant->setFont(bold);
    lbImportant->hide();
    lbMajorUpgrade = build.Label("lbMajorUpgrade");
    lbMajorUpgrade->setWordWrap(true);
    lbMajorUpgrade->setMinimumWidth(460);
    lbMajorUpgrade->hide();
    layout->addWidget(lbInfo);
    layout->addWidget(lbImportant);
    layout->addWidget(lbMajorUpgrade);
    auto *bottom = new QHBoxLayout;
    lbProgress = build.Label("lbProgress", "Progress");
    pbProgress = build.Make<QProgressBar>("pbProgress");
    btnStart = build.Button("btnStart", "Start", TFormBuilder::adOnFocus);
    btnQuit = build.Button("btnQuit", "Quit", TFormBuilder::adOnFocus);
    bottom->addWidget(lbProgress);
    bottom->addWidget(pbProgress, 1);
    bottom->addWidget(btnStart);
    bottom->addWidget(btnQuit);
    layout->addLayout(bottom);
    // The dialog follows the layout's size hint, so it grows when the hidden major-upgrade labels
    // are shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnStart, &QPushButton::clicked, this, &TfrmUpgrade::btnStartClick);
    connect(btnQuit, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfrmUpgrade::SetProgressMax(int value)
{
    pbProgress->setMaximum(value);
    // Handles pending events in the middle of the work, user input included, which is why
    // btnStartClick disables both buttons first.
    DialogService().ProcessEvents();
}

int TfrmUpgrade::Progress() const
{
    return pbProgress->value();
}

QString TfrmUpgrade::Text() const
{
    return lbProgress->text();
}

void TfrmUpgrade::SetProgress(int position)
{
    // QProgressBar ignores a value outside its range, so the maximum has to be set before
    // positions that need it; RunUpgradeDialog sets 100.
    pbProgress->setValue(position);
    // Paints at once, since the running work does not return to the event loop between steps.
    repaint();
    DialogService().ProcessEvents();
}

void TfrmUpgrade::SetText(const QString &text)
{
    lbProgress->setText(text);
    repaint();
    DialogService().ProcessEvents();
}

// Reads the mode, names and upgrade text when the dialog appears, so they must be set before it is
// run; a later setter call does not change the labels.
void TfrmUpgrade::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (!fUpgradeMode) {
        setWindowTitle("Database Installation");
        // A database that holds nothing yet is made, not updated: saying otherwise sends a new user looking for
        // an older database that is not there.
        lbInfo->setText(QStringLiteral("The '%1' database is new and will be created.\r\nIf you wish to create the "
                                       "database now, press the 'Start' button.\r\nIf you wish to create the "
                                       "database later, press the 'Quit' button.")
                            .arg(fDatabaseName));
    } else {
        setWindowTitle("Database Upgrade");
        lbInfo->setText(QStringLiteral("The %1 database needs to be converted before it can be used.\r\n\r\nMake sure "
                                       "a backup of the database is made before upgrading. Please consult your network "
                                       "administrator for further details.\r\n\r\nIf you wish to convert the database "
                                       "now, press the Start button.\r\nIf you wish to upgrade later, press the Quit "
                                       "button.")
                            .arg(fDatabaseName));
        // Only an upgrade can show these two labels; for a new database they stay hidden as the
        // constructor left them.
        lbImportant->setVisible(fMajorUpgrade);
        lbMajorUpgrade->setVisible(fMajorUpgrade);
        lbMajorUpgrade->setText(fMajorUpgradeText);
    }
    // The texts come only now, after the fixed size was worked out for empty labels; a wrapped label does not
    // give its height for its width to that size on its own, so the dialog is sized again around the lines.
    for (QLabel *label : {lbInfo, lbMajorUpgrade})
        label->setMinimumHeight(std::max(0, label->heightForWidth(label->minimumWidth())));
    // Recomputes the layout now instead of at the next event, so the new minimum heights count for
    // the first display.
    layout()->activate();
}

// Asks for confirmation only when upgrading, since creating a new database converts nothing. Any
// answer but Yes closes the dialog with mrCancel instead of going back to it.
void TfrmUpgrade::btnStartClick()
{
    if (fUpgradeMode &&
        MessageDlg(QStringLiteral("Are you sure you want to upgrade the %1 database? \r\nThis process is permanent and "
                                  "the database will no longer be accessible by previous versions of %2.")
                       .arg(fDatabaseName, fApplicationName),
                   mtConfirmation, 0, mbYes | mbNo) != mrYes) {
        done(mrCancel);
        return;
    }
    btnStart->setEnabled(false);
    btnQuit->setEnabled(false);
    // The underscore keeps the flag from hiding QDialog's done(), which is called below.
    bool done_ = false;
    try {
        // Without a handler this is false, the same as a handler that reports failure.
        done_ = OnStart && OnStart(*this);
    } catch (const std::exception &e) {
        // Quit is enabled again but Start is not, so a failed run cannot be started a second time
        // from this dialog; the user quits and the caller gets false.
        btnQuit->setEnabled(true);
        ShowErrorDialog(QString::fromUtf8(e.what()), nullptr, 0);
        return;
    }
    btnQuit->setEnabled(true);
    // A run that returns false without an exception shows no message here and leaves the dialog
    // open with Quit enabled.
    if (done_)
        done(mrOK);
}

bool TUpgradeDialogs::RunUpgradeDialog(TUpgradeDatabase &upgrade, const TUpgradeDialogSetup &setup)
{
    TfrmUpgrade dialog;
    dialog.SetProgressMax(100);
    dialog.SetApplicationName(setup.ApplicationName);
    dialog.SetDatabaseName(setup.DatabaseName);
    dialog.SetUpgradeMode(setup.UpgradeMode);
    dialog.SetMajorUpgrade(setup.MajorUpgrade);
    dialog.SetMajorUpgradeText(setup.MajorUpgradeText);
    // Capturing upgrade by reference is sound because the dialog is local and ends before this
    // method returns. The dialog itself is passed on as the receiver of progress.
    dialog.OnStart = [&upgrade](TfrmUpgrade &sender) { return upgrade.DoUpgrade(&sender); };
    return DialogService().ExecDialog(dialog) == mrOK;
}

void TUpgradeDialogs::ShowUpgradeWarning(const QString &text)
{
    TfrmBase::MessageDlg(text, mtWarning, QString(), &TfrmUpgrade::staticMetaObject, mbOK);
}

void TUpgradeDialogs::ShowUpgradeError(const QString &message, const QString &details)
{
    // ShowErrorDialog takes its details from an exception object, so the text is wrapped in one
    // that is never thrown and lives until the call returns.
    const Exception error(details);
    ShowErrorDialog(message, &error, 0);
}

bool TUpgradeDialogs::LogOnForUpgrade(QSqlDatabase &db)
{
    // The user list is loaded before the login dialog gets it. Table and user are local, so the
    // caller learns only whether the log-on succeeded.
    TRecordset table;
    SelectAllUsers(table, db);
    TUser user;
    user.SetUserName(QString());
    return ShowLoginDialog(&table, &user, true, true);
}
