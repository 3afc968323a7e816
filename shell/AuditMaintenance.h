#pragma once
// "Audit Maintenance": moves audit entries older than a number of months into a text file.
#include "data/ProgramServices.h"
#include "shell/BaseDialogForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TAudit;

class TfrmAuditMaintain : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmAuditMaintain(QWidget *owner = nullptr);

    TAudit *Audit() const { return fAudit; }
    void SetAudit(TAudit *audit) { fAudit = audit; }
    int Months() const;
    int Found() const { return fFound; }

    QSpinBox *seMonths;
    QLineEdit *edFileName;
    QPushButton *btnSelect;
    QLabel *lbFound;
    QPushButton *btnOK;
    QPushButton *btnCancel;

public slots:
    void btnOKClick();
    void btnSelectClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void MonthsChanged();
    void UpdateOK();
    TAudit *fAudit = nullptr;
    int fFound = 0;
};

// "Found %d Audit Log %s older than %d %s." with entry/entries and month/months by count.
QString AuditFoundText(int count, int months);

// Shows reports (the audit log) in the file viewer.
class TReportFileViewer : public IReportViewer
{
public:
    void ShowLines(const QString &caption, const QStringList &lines) override;
};
