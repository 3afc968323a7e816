#pragma once
// The manifests pane, docked at the left of the examinations view: every manifest under one root, and the manifest
// commands on the main window's shared actions (new, edit, delete, open, add the examinations view's current
// examination, export as one bundle for the delivery product, import the delivery's statistics).
#include "shell/BaseChildForm.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmExamChild;
class TManifest;
class TovDataset;
class TUser;

// What adding examinations to a manifest came to: the numbers added, and the reasons others were refused.
struct TManifestAddResult {
    QList<int> Added;
    QStringList Refused;
};

// Adds the examinations of those numbers to the manifest in order and saves it once: only locked ones, and none
// it already holds; a number that names no examination is refused as well. Raises when the save fails, the
// manifest and its stored rows then as they were.
TManifestAddResult AddExamsToManifest(TManifest &manifest, const QList<int> &examNos);

// The bundle of a manifest for the delivery product: one exchange file per examination (written through the
// exchange library's entry), "manifest.txt" and "manifest.ini", zipped into zipPath. Built in a temporary folder
// and moved into place whole; nothing else in the target folder is touched. False with the message when it
// cannot be made.
bool ExportManifestBundle(QWidget *parent, TManifest &manifest, const QString &zipPath, QString &error);

class TfrmManifestChild : public TfrmBaseChild
{
    Q_OBJECT
public:
    explicit TfrmManifestChild(QWidget *owner = nullptr);
    ~TfrmManifestChild() override;

    void SetManifestTable(TovDataset *table) { fManifestTable = table; }
    void SetCurrentUser(TUser *user) { fCurrentUser = user; }
    // The examinations view whose current examination Add takes.
    void SetExamView(TfrmExamChild *view) { fExamView = view; }

    QToolBar *ViewToolbar() const override { return tbManifest; }
    void RefreshData(QObject *sender) override;
    void SetActions() override;

    // The selected manifest; nullptr on the root.
    TManifest *SelectedManifest() const;

    void NewManifest();
    void EditManifest();
    void DeleteManifest();
    void OpenManifest();
    void AddCurrentExam();
    void ExportManifest();
    void ImportManifest();

    QWidget *cbManifest = nullptr;
    QToolBar *tbManifest = nullptr;
    QTreeWidget *tvManifests = nullptr;
    QMenu *pupManifest = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool Ready() const { return fManifestTable && fCurrentUser; }
    void FillTree(int selectNo);
    QTreeWidgetItem *AddNode(TManifest *manifest);
    // The selected manifest read again with its examinations; nullptr (with the reason shown) when it is gone.
    TManifest *LoadSelected();
    void ShowError(const std::exception &error);

    TovDataset *fManifestTable = nullptr;
    TUser *fCurrentUser = nullptr;
    TfrmExamChild *fExamView = nullptr;
    std::vector<std::unique_ptr<TManifest>> fManifests;
    bool fToolbarBuilt = false;
};
