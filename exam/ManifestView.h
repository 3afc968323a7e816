#pragma once
// One manifest's examinations in delivery order: add (by numbers or a range), remove, move up and down. Add saves
// the manifest at once, as the list shows it; OK saves the order; Cancel keeps nothing else.
#include "shell/BaseDialogForm.h"

class QAction;
class QToolBar;
class QTreeWidget;
class TfraButtons;
class TManifest;

class TfrmManifestView : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmManifestView(QWidget *owner = nullptr);

    void SetManifest(TManifest *manifest) { fManifest = manifest; }
    TManifest *Manifest() const { return fManifest; }
    void SetReadOnly(bool readOnly) { fReadOnly = readOnly; }

    void AddExams();
    void RemoveExam();
    void MoveExam(int step);

    QToolBar *tbManifestView = nullptr;
    QTreeWidget *lvExams = nullptr;
    QAction *actAdd = nullptr, *actRemove = nullptr, *actUp = nullptr, *actDown = nullptr;
    TfraButtons *fraButtons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowExams(int select);
    void SetActions();
    void btnOKClick();

    TManifest *fManifest = nullptr;
    bool fReadOnly = false;
};
