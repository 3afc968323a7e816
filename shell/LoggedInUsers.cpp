/*
 * Shows who else is connected to a database and asks whether to continue. CheckLoggedInUsers fills
 * the dialog through SetConnection before showing it, reads the names back through Users, and runs
 * the dialog only when some are left.
 */
#include "shell/LoggedInUsers.h"
#include "data/SqlUtils.h"
#include "shell/FormBuilder.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLoggedInUsers::TfrmLoggedInUsers(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmLoggedInUsers");
    setWindowTitle("Logged In Users");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(build.Label(QString(), "The following people are currently logged in."));
    lbxUsers = build.Make<QListWidget>("lbxUsers");
    layout->addWidget(lbxUsers);
    layout->addWidget(build.Label(QString(), "Do you wish to continue?"));
    auto *yes = build.Button("btnYes", "Yes", TFormBuilder::adOnFocus);
    auto *no = build.Button("btnNo", "No", TFormBuilder::adOnFocus);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    // The buttons end the dialog with their own codes, which CheckLoggedInUsers compares with
    // mrYes.
    connect(yes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(no, &QPushButton::clicked, this, [this] { done(mrNo); });
}

void TfrmLoggedInUsers::SetConnection(const QSqlDatabase &connection)
{
    // Cleared before the connection test, so a closed connection leaves an empty list and
    // CheckLoggedInUsers goes ahead without asking.
    lbxUsers->clear();
    if (!IsConnected(connection))
        return;
    // Entries are compared as "user on host" text: this session, say "anna on PC7", must be spelt
    // the same way to be left out.
    const QStringList exclude{QStringLiteral("sa on ."),
                              GetSQLUserName(connection) + " on " + GetSQLHostName(connection)};
    QStringList users;
    GetConnectedUsers(connection, users, &exclude);
    lbxUsers->addItems(users);
}

QStringList TfrmLoggedInUsers::Users() const
{
    QStringList users;
    for (int i = 0; i < lbxUsers->count(); ++i)
        users << lbxUsers->item(i)->text();
    return users;
}

bool CheckLoggedInUsers(const QSqlDatabase &connection)
{
    TfrmLoggedInUsers dialog;
    dialog.SetConnection(connection);
    // Anyone else connected is worth a question: their open work is at stake.
    if (dialog.Users().isEmpty())
        return true;
    // Any result other than mrYes counts as a refusal.
    return DialogService().ExecDialog(dialog) == mrYes;
}
