#include "shell/AuditMaintenance.h"
#include "data/Audit.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/UIHelpers.h"
#include "shell/ViewFile.h"
#include "util/OvPathFunctions.h"
#include "util/StringList.h"
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

QString AuditFoundText(int count, int months)
{
    return QStringLiteral("Found %1 Audit Log %2 older than %3 %4.")
        .arg(count)
        .arg(count == 1 ? "entry" : "entries")
        .arg(months)
        .arg(months == 1 ? "month" : "months");
}

void TReportFileViewer::ShowLines(const QString &caption, const QStringList &lines)
{
    TStringList strings;
    for (const QString &line : lines)
        strings.Add(line);
    ShowStringsInViewer(strings, caption, "AUDIT");
}

TfrmAuditMaintain::TfrmAuditMaintain(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName("frmAuditMaintain");
    setWindowTitle("Audit Maintenance");
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    btnOK = build.Button("btnOK", "OK", TFormBuilder::adOnFocus);
    btnCancel = build.Button("btnCancel", "Cancel", TFormBuilder::adOnFocus);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    auto *group = build.Group(QString(), "Maintenance Options");
    auto *grid = new QGridLayout(group);
    grid->addWidget(TFormBuilder(group).Label(QString(), "Remove Audit Log entries older than"), 0, 0);
    seMonths = TFormBuilder(group).Make<QSpinBox>("seMonths");
    seMonths->setRange(3, 99);
    seMonths->setSingleStep(1);
    grid->addWidget(seMonths, 0, 1);
    grid->addWidget(TFormBuilder(group).Label(QString(), "months and save to:"), 0, 2);
    edFileName = TFormBuilder(group).Edit("edFileName");
    btnSelect = TFormBuilder(group).Button("btnSelect", "Select", TFormBuilder::adOnFocus);
    grid->addWidget(edFileName, 1, 0, 1, 2);
    grid->addWidget(btnSelect, 1, 2);
    lbFound = TFormBuilder(group).Label("lbFound");
    grid->addWidget(lbFound, 2, 0, 1, 3);
    layout->addWidget(group);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAuditMaintain::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnSelect, &QPushButton::clicked, this, &TfrmAuditMaintain::btnSelectClick);
    connect(seMonths, &QSpinBox::valueChanged, this, &TfrmAuditMaintain::MonthsChanged);
    connect(edFileName, &QLineEdit::textChanged, this, &TfrmAuditMaintain::UpdateOK);
    UpdateOK();
}

int TfrmAuditMaintain::Months() const
{
    return int(std::lround(seMonths->value()));
}

void TfrmAuditMaintain::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    fFound = 0;
    edFileName->setText(DefaultAuditArchiveFileName(Now()));
    seMonths->setMinimum(3);
    seMonths->setValue(3);
    MonthsChanged();
}

void TfrmAuditMaintain::MonthsChanged()
{
    fFound = fAudit ? fAudit->ArchiveCount(Months()) : 0;
    lbFound->setText(AuditFoundText(fFound, Months()));
    UpdateOK();
}

void TfrmAuditMaintain::UpdateOK()
{
    btnOK->setEnabled(fFound >= 1 && !edFileName->text().isEmpty());
}

void TfrmAuditMaintain::btnSelectClick()
{
    TSaveDialog dialog;
    dialog.Owner = this;
    dialog.Filter = "Text Files|*.txt";
    dialog.OverwritePrompt = true;
    dialog.FileName = edFileName->text();
    dialog.InitialDir = QFileInfo(edFileName->text()).absolutePath();
    if (dialog.Execute())
        edFileName->setText(dialog.FileName);
}

void TfrmAuditMaintain::btnOKClick()
{
    const QString name = edFileName->text();
    if (name.isEmpty()) {
        MessageDlg("Please select a file to which all deleted Audit Log entries will be saved.", mtWarning, 0, mbOK);
        return;
    }
    if (!IsValidPath(name)) {
        MessageDlg("Path " + name + " is invalid.", mtWarning, 0, mbOK);
        return;
    }
    const QString folder = QFileInfo(name).absolutePath();
    if (!QDir().mkpath(folder)) {
        MessageDlg("Path " + folder + " cannot be created.", mtWarning, 0, mbOK);
        return;
    }
    try {
        if (fAudit)
            fAudit->Archive(Months(), name);
    } catch (const std::exception &e) {
        ShowErrorDialog("Error: " + QString::fromUtf8(e.what()), nullptr, 0);
    }
    done(mrOK);
}
