#pragma once
// The details of a manifest: number (a new manifest's only), name, delivery date, description and comments,
// with who made and last changed it. OK copies the fields into the manifest it is given; the caller saves it.
#include "shell/BaseDialogForm.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TfraButtons;
class TManifest;

class TfrmManifestEdit : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmManifestEdit(QWidget *owner = nullptr);

    void SetManifest(TManifest *manifest) { fManifest = manifest; }
    TManifest *Manifest() const { return fManifest; }
    void SetNewManifest(bool value) { fNewManifest = value; }
    // Whether the number box still holds the number the dialog was given (a new manifest then takes the next
    // free number when it is saved, in case another workstation took this one meanwhile).
    bool NumberProposed() const { return fNumberProposed; }

    QLineEdit *edtNumber = nullptr, *edtName = nullptr, *edtFolder = nullptr;
    QDateEdit *dtpDate = nullptr;
    QPlainTextEdit *memDescription = nullptr, *memComments = nullptr;
    QPushButton *btnBrowse = nullptr;
    QLabel *lblCreated = nullptr, *lblChanged = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnOKClick();

    TManifest *fManifest = nullptr;
    bool fNewManifest = false;
    bool fNumberProposed = false;
};
