/*
 * Edits the connection settings of a data link file in a small form. EditUdlFile reads the file
 * into a TUdlFile, LoadFrom fills the fields from it, and only after OK does StoreTo put them back
 * for saving. The index of cbxProvider, 0 for SQLite and 1 for PostgreSQL, steers the rest: which
 * fields are enabled, which default source is offered and what is stored.
 */
#include "shell/ConnectionDialog.h"
#include "data/DbConnection.h"
#include "shell/FormBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmConnection::TfrmConnection(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmConnection"));
    setWindowTitle(QStringLiteral("Database Connection"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cbxProvider = build.Combo(QStringLiteral("cbxProvider"));
    cbxProvider->addItems({QStringLiteral("SQLite"), QStringLiteral("PostgreSQL")});
    form->addRow(QStringLiteral("Database type"), cbxProvider);
    edtDataSource = build.Edit(QStringLiteral("edtDataSource"));
    form->addRow(QStringLiteral("Database file or server"), edtDataSource);
    edtCatalog = build.Edit(QStringLiteral("edtCatalog"));
    form->addRow(QStringLiteral("Database name"), edtCatalog);
    chkIntegratedSecurity =
        build.Check(QStringLiteral("chkIntegratedSecurity"), QStringLiteral("Use the operating system user"));
    form->addRow(QString(), chkIntegratedSecurity);
    edtUserName = build.Edit(QStringLiteral("edtUserName"));
    form->addRow(QStringLiteral("User name"), edtUserName);
    layout->addLayout(form);
    auto *buttons =
        build.Make<QDialogButtonBox>(QStringLiteral("fraButtons"), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(mrOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(mrCancel); });
    layout->addWidget(buttons);
    // Connected after addItems, so filling the list does not set it off; the UpdateControls at the
    // end of the constructor sets the first state instead.
    connect(cbxProvider, &QComboBox::currentIndexChanged, this, [this] {
        // The other backend's default in the field means the user has not chosen one: offer this backend's.
        const bool server = cbxProvider->currentIndex() == 1;
        const QString source = edtDataSource->text().trimmed();
        if (server && (source.isEmpty() || source == QLatin1String(".")))
            edtDataSource->setText(QStringLiteral("localhost"));
        else if (!server && source == QLatin1String("localhost"))
            edtDataSource->setText(QStringLiteral("."));
        UpdateControls();
    });
    connect(chkIntegratedSecurity, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    UpdateControls();
}

// The user name can be typed only for a server without the operating system user. With SQLite the
// check box is greyed but keeps its tick, which counts again when PostgreSQL is chosen.
void TfrmConnection::UpdateControls()
{
    const bool server = cbxProvider->currentIndex() == 1;
    edtCatalog->setEnabled(true);
    chkIntegratedSecurity->setEnabled(server);
    edtUserName->setEnabled(server && !chkIntegratedSecurity->isChecked());
}

void TfrmConnection::LoadFrom(const TUdlFile &udl)
{
    // A file written for SQL Server names a server too: it is offered as a PostgreSQL server, never as an
    // embedded file named after that server.
    const bool server = udl.ProviderName().compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0 ||
                        IsSqlServerProvider(udl.ProviderName());
    // The provider goes first, because changing it runs the handler that may fill in a default: a
    // PostgreSQL file opened in a new dialog first gets localhost, which the next line replaces
    // with the file's own source.
    cbxProvider->setCurrentIndex(server ? 1 : 0);
    edtDataSource->setText(udl.DataSource());
    edtCatalog->setText(udl.InitialCatalog());
    edtUserName->setText(udl.UserID());
    chkIntegratedSecurity->setChecked(!udl.IntegratedSecurity().isEmpty());
    // Needed even though the signals call it, as they come only when the index or the tick really
    // changes.
    UpdateControls();
}

void TfrmConnection::StoreTo(TUdlFile &udl) const
{
    const bool server = cbxProvider->currentIndex() == 1;
    udl.SetProviderName(server ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    udl.SetDataSource(edtDataSource->text().trimmed());
    udl.SetInitialCatalog(edtCatalog->text().trimmed());
    // SQLite always counts as integrated, so its User ID is emptied. For PostgreSQL with the box
    // off, " clerk " is stored as the User ID clerk and the integrated value is emptied.
    const bool integrated = !server || chkIntegratedSecurity->isChecked();
    udl.SetIntegratedSecurity(integrated ? QStringLiteral("SSPI") : QString());
    udl.SetValue(QStringLiteral("User ID"), integrated ? QString() : edtUserName->text().trimmed());
}

bool TfrmConnection::EditUdlFile(const QString &fileName, QWidget *owner)
{
    TUdlFile udl;
    udl.LoadFromFile(fileName);
    TfrmConnection dialog(owner);
    dialog.LoadFrom(udl);
    if (DialogService().ExecDialog(dialog) != mrOK)
        return false;
    dialog.StoreTo(udl);
    udl.SaveToFile(fileName);
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
