#pragma once
// The keyword dialog: one keyword, typed or chosen from the keywords the bank already uses and any the caller
// offers. Also two small routines about where a control stands in its window.
#include "data/Defaults.h"
#include "shell/BaseDialogForm.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class TfraButtons;

class TfrmKeyword : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmKeyword(QWidget *owner = nullptr);

    const QString &BankName() const { return fBankName; }
    void SetBankName(const QString &v) { fBankName = v; }
    // The connection the bank's keywords are read from; empty for the main one.
    const QString &DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString &v) { fDatabaseName = v; }
    TDatabaseType DatabaseType() const { return fDatabaseType; }
    void SetDatabaseType(TDatabaseType v) { fDatabaseType = v; }
    // The result: what was typed or chosen when OK was pressed (may be empty or a new keyword).
    const QString &Keyword() const { return fKeyword; }
    // Keywords offered besides the bank's; a keyword that differs only in case from one already held is
    // not added again.
    void AddKeyword(const QString &keyword);
    const QStringList &Keywords() const { return fKeywords; }

    QLabel *lblKeyword = nullptr;
    QComboBox *cbxKeyword = nullptr;
    TfraButtons *fraButtons = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString fBankName;
    QString fDatabaseName;
    TDatabaseType fDatabaseType = dtMSDE;
    QString fKeyword;
    QStringList fKeywords;
};

// True when the control and every parent up its chain are visible.
bool ControlIsShowing(const QWidget *control);
// True when the top of the control's parent chain is a window of the program (a form).
bool ControlIsOnForm(const QWidget *control);
