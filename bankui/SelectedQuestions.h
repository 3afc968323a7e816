#pragma once
// The questions picked in a selecting bank overview: a small window that stays on top beside the overview,
// lists the picked numbers, lets the user remove entries, and finishes the selection when it closes.
#include "shell/BaseDialogForm.h"

class QAction;
class QListWidget;
class QToolBar;

class TfrmSelectedQuestions : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectedQuestions(QWidget *owner = nullptr);

    // The overview that owns the window; closing the window closes it.
    QWidget *CallingForm() const { return fCallingForm; }
    void SetCallingForm(QWidget *form) { fCallingForm = form; }
    // Remove follows the selection; the caption counts the entries.
    void SetActions();
    // Top-right corner of the screen's work area, as tall as maximumHeight allows.
    void AdjustPosition(int maximumHeight);
    // The entries, in order.
    QStringList Entries() const;
    // Appends an entry unless it is there already, and selects it; false when it was there.
    bool AddEntry(const QString &text);

    QListWidget *lbxSelected = nullptr;
    QToolBar *tbSelected = nullptr;
    QAction *tbbRemove = nullptr;
    QAction *tbbSave = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Remove();

    QWidget *fCallingForm = nullptr;
};
