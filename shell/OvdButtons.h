#pragma once
// The OK / Cancel / Help button row of the dialogs. OK and Cancel close a modally shown form with their modal
// result; Help opens the owning form's help topic.
#include <QFrame>

class QPushButton;
class QWidget;
class TfrmBase;

class TfraButtons : public QFrame
{
    Q_OBJECT
public:
    explicit TfraButtons(QWidget *parent = nullptr);

    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QWidget *pnlButtons = nullptr;
    QWidget *pnlHelp = nullptr;

    // Read-only: OK hidden, Cancel captioned "&Close"; otherwise OK shown and "&Cancel".
    void SetReadOnly(bool readOnly);

private:
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();
    TfrmBase *OwnerForm() const;
};
