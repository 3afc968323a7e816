/*
 * Runs the manifests pane and the two larger jobs behind its commands, adding examinations to a
 * manifest and building the export bundle. The tree's nodes hold bare pointers to the manifests
 * that fManifests owns, so each refill of the tree makes every manifest pointer taken earlier
 * invalid. Commands arrive through the main window's shared actions, which SetActions binds and
 * enables by the user's rights, the selection and the examinations view, and which hiding the pane
 * turns off. Open, export and import first read the selected manifest again through LoadSelected,
 * so they work on what is stored now.
 */
#include "exam/ManifestChild.h"

#include "bankui/ExportStaging.h"
#include "bankui/HigherWindows.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "exam/ExamChild.h"
#include "exam/ManifestEdit.h"
#include "exam/ManifestView.h"
#include "model/QuestionStyleFactory.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamStore.h"
#include "model/exam/Manifest.h"
#include "shell/DialogService.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/ListViewFrame.h"
#include "shell/MainFormIntf.h"
#include "shell/SharedActions.h"
#include "shell/UIHelpers.h"
#include "util/Ansi.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"
#include "util/ZipAdapter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHideEvent>
#include <QMenu>
#include <QSet>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The item data slot for a node's TManifest pointer. The root is given nothing here, which is how
// SelectedManifest tells it from a manifest.
constexpr int ManifestRole = Qt::UserRole + 1;

// Gives nullptr while there is no main window, so callers test the result before using it.
QAction *Shared(const char *name)
{
    return MainFormIntf ? MainFormIntf->Action(QString::fromLatin1(name)) : nullptr;
}

// The actions switched off when the pane hides and at the start of each SetActions. A new command
// of this pane belongs here too, or it would stay enabled after the pane is gone.
const char *const kPaneActions[] = {"actManifestNew",     "actManifestDelete", "actManifestEdit",  "actManifestOpen",
                                    "actManifestAddExam", "actManifestExport", "actManifestImport"};

// A peer file of the delivery product: Windows-1252 with CR LF, written whole or not at all.
bool WritePeerText(const QString &path, const QStringList &lines, QString &error)
{
    QByteArray bytes;
    // The last line gets its CR LF as well, so a list of two names gives two complete lines.
    for (const QString &line : lines)
        bytes += UnicodeToAnsi(line) + "\r\n";
    QString reason;
    if (!WriteWholeFile(path, bytes, &reason)) {
        error = QStringLiteral("Cannot create file %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

// Every examination of the manifest is of a style the delivery product takes; otherwise the refusal's text.
bool ExportableStyles(const TManifest &manifest, QString &error)
{
    // The first style without an exchange file ends the check and sets the text; a manifest with
    // no examinations passes.
    for (const auto &exam : manifest.ExamList) {
        const TQuestionStyle style = exam->ExamStyle;
        if (!QuestionStyleTraits(style).ExchangeFile) {
            const TDefaults &d = *Defaults;
            error = QStringLiteral("Cannot export ") + d.ManifestLabel + QStringLiteral(" to Ferncast.\nThe ") +
                    d.ExamLabel + QStringLiteral("s are not of the correct type.");
            return false;
        }
    }
    return true;
}

} // namespace

// Takes the numbers one at a time, each either refused with a reason or added to the list in hand,
// and saves once at the end if at least one was added. An accepted number joins the list before
// the next is checked, so one given twice is refused the second time.
TManifestAddResult AddExamsToManifest(TManifest &manifest, const QList<int> &examNos)
{
    const TDefaults &d = *Defaults;
    TManifestAddResult result;
    // Until the stored examinations are read, the list in hand is not the whole one: FindExam
    // could miss a duplicate and the save would start from an incomplete list. A manifest not
    // stored yet has nothing to read and is used as it stands.
    if (!manifest.ExamsRead && manifest.FindManifest(manifest.ManifestNo)) {
        manifest.Loading = false;
        manifest.LoadFromFile();
    }
    for (int examNo : examNos) {
        const QString which = d.ExamLabel + QStringLiteral(" number ") + QString::number(examNo);
        const std::unique_ptr<TExam> stored = TExamStore().Load(examNo);
        if (!stored) {
            result.Refused << which + QStringLiteral(" does not exist.");
            continue;
        }
        TExam &exam = *stored;
        // Status esActive is what the message calls locked; an examination in another state is
        // refused.
        if (exam.Status() != esActive) {
            result.Refused << which + QStringLiteral(" cannot be added to ") + d.ManifestLabel +
                                  QStringLiteral(".\nIt is not locked.");
            continue;
        }
        if (manifest.FindExam(examNo)) {
            result.Refused << which + QStringLiteral(" already in ") + d.ManifestLabel;
            continue;
        }
        auto entry = std::make_unique<TManifestExam>(manifest.ManifestNo);
        entry->TakeExam(exam);
        manifest.AddExam(std::move(entry));
        result.Added << examNo;
    }
    if (!result.Added.isEmpty()) {
        // The list in hand goes back to what is stored, so what is shown is what is kept.
        const TScopeFail undo([&] {
            // Runs from the end so that a removal does not shift the entries still to be visited.
            // With 3, 7, 8 in the list and 7, 8 just added, index 2 goes, then index 1, and 3
            // stays. Added holds only numbers that FindExam did not find before, so examinations
            // that were there already are kept.
            for (int i = int(manifest.ExamList.size()) - 1; i >= 0; --i)
                if (result.Added.contains(manifest.ExamList[i]->ExamNo))
                    manifest.RemoveExam(i);
        });
        manifest.SaveToFile();
    }
    return result;
}

// Checks the styles and names before it creates anything, then writes the parts into a working
// folder, zips them and commits last. Every failure before that returns without reaching Commit,
// the one step that puts the bundle in its place.
bool ExportManifestBundle(QWidget *parent, TManifest &manifest, const QString &zipPath, QString &error)
{
    const TDefaults &d = *Defaults;
    if (!ExportableStyles(manifest, error))
        return false;
    // Names from data become file names: cleaned, and two that clean to one name would overwrite each other.
    QStringList names;
    // Holds the names in lower case, because file names that differ only in case are one file on
    // Windows. "Maths A" and "maths a" both become "maths a.exm" here, so the second is refused,
    // while names keeps the spelling for the files themselves.
    QSet<QString> seen;
    for (const auto &exam : manifest.ExamList) {
        const QString name = CleanFileName(exam->ExamName, 0, false).trimmed() + QStringLiteral(".exm");
        // A name with nothing left after cleaning would give a file called just ".exm", so it is
        // refused as well.
        if (name == QStringLiteral(".exm") || seen.contains(name.toLower())) {
            error = QStringLiteral("Cannot export ") + d.ManifestLabel + QStringLiteral(" to Ferncast.\n") +
                    QStringLiteral("Two %1s would have the same file name \"%2\".").arg(d.ExamLabel, name);
            return false;
        }
        seen.insert(name.toLower());
        names << name;
    }
    const QFileInfo target(zipPath);
    TExportStaging staging(target.absolutePath());
    // The XXXXXX is replaced by QTemporaryDir to make the folder unique. When the staging folder
    // is invalid the template is empty and QTemporaryDir falls back to its default place, so a
    // valid parts folder alone proves nothing and both are tested below.
    QTemporaryDir parts(staging.IsValid() ? staging.Path(QStringLiteral("parts-XXXXXX")) : QString());
    if (!staging.IsValid() || !parts.isValid()) {
        error = QStringLiteral("Cannot create file ") + zipPath;
        return false;
    }
    const QString folder = parts.path() + u'/';
    TFakeXceedZip zip;
    zip.SetCompression(6);
    // With paths off the entries go by file name alone, which keeps the working folder's path out
    // of the bundle. That is a further reason why the names had to be checked as distinct.
    zip.SetUsePaths(false);
    zip.SetStoredExtensions(QStringLiteral(".ZIP;.LZH;.ARC;.ARJ;.ZOO"));
    // names runs parallel to ExamList, since the loop above either appended one name per
    // examination or returned. Both must keep their order up to here, or an examination would be
    // written under another's name. An entry that returns false is expected to have set error.
    for (std::size_t i = 0; i < manifest.ExamList.size(); ++i) {
        const TManifestExam &exam = *manifest.ExamList[i];
        if (!HigherWindows().WriteManifestExchangeFile(parent, exam.ExamNo, exam.ExamStyle, folder + names[int(i)],
                                                       error))
            return false;
        zip.FilesToProcess().Add(folder + names[int(i)]);
    }
    // Lists the exchange files by the same names as they have in the bundle, one to a line in the
    // manifest's order.
    if (!WritePeerText(folder + QStringLiteral("manifest.txt"), names, error))
        return false;
    zip.FilesToProcess().Add(folder + QStringLiteral("manifest.txt"));
    const QStringList ini = {QStringLiteral("[Manifest]"),
                             QStringLiteral("Number=") + QString::number(manifest.ManifestNo),
                             QStringLiteral("Name=") + manifest.ManifestName,
                             QStringLiteral("Date=") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), manifest.ExamDate)};
    if (!WritePeerText(folder + QStringLiteral("manifest.ini"), ini, error))
        return false;
    zip.FilesToProcess().Add(folder + QStringLiteral("manifest.ini"));
    // The archive is built in the staging folder under its final file name, so the target is not
    // touched while zipping can still fail.
    zip.SetZipFileName(staging.Path(target.fileName()));
    if (const int rc = zip.Add(); rc != 0) {
        error = QStringLiteral("Zip Error Code %1").arg(rc) +
                QStringLiteral("\nCannot create file \"%1\". %2").arg(zipPath, zip.Message());
        return false;
    }
    // The loose parts lie in the same staging folder as the archive. Removing them first leaves
    // the archive as the only thing to put in place.
    parts.remove();
    QStringList moved;
    return staging.Commit(moved, error);
}

// Builds the toolbar, the tree and the popup menu, but leaves toolbar and menu without commands.
// The actions belong to the main window, which may not be there yet, so the first SetActions that
// finds it puts them in.
TfrmManifestChild::TfrmManifestChild(QWidget *owner) : TfrmBaseChild(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmManifestChild"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cbManifest = build.Make<QWidget>(QStringLiteral("cbManifest"));
    auto *bar = new QVBoxLayout(cbManifest);
    bar->setContentsMargins(0, 0, 0, 0);
    tbManifest = TFormBuilder(cbManifest).Make<QToolBar>(QStringLiteral("tbManifest"));
    bar->addWidget(tbManifest);
    layout->addWidget(cbManifest);
    tvManifests = build.Make<QTreeWidget>(QStringLiteral("tvManifests"));
    tvManifests->setHeaderHidden(true);
    tvManifests->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tvManifests);
    pupManifest = new QMenu(this);
    pupManifest->setObjectName(QStringLiteral("pupManifest"));
    // A hidden pane must not touch the shared actions when its selection changes: SetActions would
    // enable them and show the manifest menu again.
    connect(tvManifests, &QTreeWidget::currentItemChanged, this, [this] {
        if (isVisible())
            SetActions();
    });
    connect(tvManifests, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pupManifest->popup(tvManifests->viewport()->mapToGlobal(pos)); });
    // A double click stands for the Open command, so it follows that action's state. On the root
    // no manifest is selected, SetActions has left the action off and nothing opens.
    connect(tvManifests, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (QAction *open = Shared("actManifestOpen"); open && open->isEnabled())
            OpenManifest();
    });
}

TfrmManifestChild::~TfrmManifestChild() = default;

void TfrmManifestChild::showEvent(QShowEvent *event)
{
    TfrmBaseChild::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Only a show by the program itself reads the list again.
    if (!event->spontaneous())
        RefreshData(nullptr);
}

void TfrmManifestChild::hideEvent(QHideEvent *event)
{
    TfrmBaseChild::hideEvent(event);
    // Minimising the main window is a spontaneous hide and leaves the commands as they are, to
    // match showEvent. For a real hide the pane gives up its menu and commands, because the shared
    // actions live on without it.
    if (event->spontaneous() || !MainFormIntf)
        return;
    if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuManifest")))
        menu->menuAction()->setVisible(false);
    for (const char *name : kPaneActions)
        if (QAction *a = Shared(name))
            a->setEnabled(false);
}

void TfrmManifestChild::RefreshData(QObject *)
{
    // The number is read before FillTree runs, since the refill destroys the manifest that
    // selected points to. 0 stands for no manifest, which brings the selection to the root.
    const TManifest *selected = SelectedManifest();
    FillTree(selected ? selected->ManifestNo : 0);
    SetActions();
}

// Needs the root in place as top-level item 0, which FillTree sees to. The node only borrows the
// manifest; fManifests must keep it alive for as long as the node exists.
QTreeWidgetItem *TfrmManifestChild::AddNode(TManifest *manifest)
{
    QTreeWidgetItem *root = tvManifests->topLevelItem(0);
    auto *node = new QTreeWidgetItem(root, {manifest->ManifestName});
    node->setData(0, ManifestRole, QVariant::fromValue<void *>(manifest));
    return node;
}

void TfrmManifestChild::FillTree(int selectNo)
{
    tvManifests->setUpdatesEnabled(false);
    // The nodes go before the manifests they point to. In the other order the tree would for a
    // moment hold pointers to freed objects.
    tvManifests->clear();
    fManifests.clear();
    auto *root = new QTreeWidgetItem(tvManifests, {QStringLiteral("All ") + Defaults->ExamLabel + QStringLiteral("s")});
    tvManifests->addTopLevelItem(root);
    // Without the table and user, or when the list cannot be read, fManifests stays empty and the
    // tree shows the root alone.
    if (Ready()) {
        try {
            fManifests = TManifest::ListManifests(MainConnection());
        } catch (const std::exception &e) {
            ShowError(e);
        }
    }
    // The root stays current unless a listed manifest has the number asked for, so a manifest that
    // someone else has deleted meanwhile does not leave the tree without a selection.
    QTreeWidgetItem *current = root;
    for (const auto &m : fManifests) {
        QTreeWidgetItem *node = AddNode(m.get());
        if (m->ManifestNo == selectNo)
            current = node;
    }
    tvManifests->expandAll();
    tvManifests->setCurrentItem(current);
    tvManifests->setUpdatesEnabled(true);
}

TManifest *TfrmManifestChild::SelectedManifest() const
{
    const QTreeWidgetItem *item = tvManifests->currentItem();
    // An empty QVariant gives a null pointer, so the root, which has no ManifestRole data, and a
    // tree with no current item both come out as nullptr.
    return item ? static_cast<TManifest *>(item->data(0, ManifestRole).value<void *>()) : nullptr;
}

// Works out the state of every command afresh instead of adjusting the last one. Whatever changes
// the selection, the stored manifests or the examinations view's part in them has to be followed
// by a call, or the shared actions show an outdated state.
void TfrmManifestChild::SetActions()
{
    if (!MainFormIntf)
        return;
    // The toolbar and menu are filled once, while the rest below runs on each call. The flag is
    // set only after the main window was found, so an earlier call without one does not use up the
    // chance.
    if (!fToolbarBuilt) {
        fToolbarBuilt = true;
        AddSharedToolButtons(tbManifest, {{"tbbManifestNew", "actManifestNew"},
                                          {"tbbManifestDelete", "actManifestDelete"},
                                          {"tbbManifestEdit", "actManifestEdit"},
                                          {"tbbManifestOpen", "actManifestOpen"},
                                          {nullptr, nullptr},
                                          {"tbbManifestAddExam", "actManifestAddExam"},
                                          {nullptr, nullptr},
                                          {"tbbManifestExport", "actManifestExport"},
                                          {"tbbManifestImport", "actManifestImport"}});
        // An empty name stands for a separator, as the pair of nullptr does in the toolbar list.
        // Both lists keep the same order.
        for (const char *name : {"actManifestNew", "actManifestDelete", "actManifestEdit", "actManifestOpen", "",
                                 "actManifestAddExam", "", "actManifestExport", "actManifestImport"}) {
            if (!*name)
                pupManifest->addSeparator();
            else if (QAction *a = Shared(name))
                pupManifest->addAction(a);
        }
    }
    setWindowTitle(QStringLiteral("Hide ") + Defaults->ManifestLabel + QStringLiteral(" screen"));
    // Everything goes off first, so the return below for a missing table or user leaves no command
    // enabled from an earlier call.
    for (const char *name : kPaneActions)
        if (QAction *a = Shared(name))
            a->setEnabled(false);
    if (QMenu *menu = MainFormIntf->Menu(QStringLiteral("mnuManifest")))
        menu->menuAction()->setVisible(true);
    if (!Ready())
        return;
    const TUserPrivs rights = fCurrentUser->Privileges();
    const bool selected = SelectedManifest() != nullptr;
    // A current examination counts only while its view is on screen, and a number of 0 or less
    // means there is none.
    const bool examShown = fExamView && fExamView->isVisible() && fExamView->CurrentExam() > 0;
    auto bind = [this](const char *name, bool enabled, std::function<void()> handler) {
        if (QAction *a = Shared(name)) {
            BindActionHandler(a, this, std::move(handler));
            a->setVisible(true);
            a->setEnabled(enabled);
        }
    };
    bind("actManifestNew", rights.CanCreateExam, [this] { NewManifest(); });
    bind("actManifestEdit", rights.CanModifyExam && selected, [this] { EditManifest(); });
    bind("actManifestDelete", rights.CanDeleteExam && selected, [this] { DeleteManifest(); });
    bind("actManifestOpen", rights.CanViewExam && selected, [this] { OpenManifest(); });
    bind("actManifestAddExam", rights.CanModifyExam && selected && examShown, [this] { AddCurrentExam(); });
    // Export and import also depend on entries installed from outside, so these two can be off
    // even for a user with the right and a manifest selected.
    const bool exporting = HigherWindows().Available(hwManifestExport);
    bind("actManifestExport", rights.CanModifyExam && selected && exporting, [this] { ExportManifest(); });
    const bool importing = HigherWindows().Available(hwManifestImport);
    bind("actManifestImport", rights.CanModifyExam && selected && importing, [this] { ImportManifest(); });
    // The commands whose exchange library entry is not in the program say why they stay off.
    for (const auto &[name, window, available] : {std::tuple{"actManifestExport", hwManifestExport, exporting},
                                                  std::tuple{"actManifestImport", hwManifestImport, importing}})
        if (QAction *a = Shared(name); a && !available)
            a->setStatusTip(THigherWindows::UnavailableHint(window));
}

void TfrmManifestChild::ShowError(const std::exception &error)
{
    // Our own exceptions carry their message as UTF-8 too.
    MessageDlg(QString::fromUtf8(error.what()), mtError, 0, mbOK);
}

// Reads into the object the tree already points to, so fManifests still owns the result and it is
// good until the next FillTree. An exception leaves the tree alone, as the manifest may still be
// stored; a manifest that is not found makes the list be read again. In both cases the user has
// been told, and callers just return on nullptr.
TManifest *TfrmManifestChild::LoadSelected()
{
    TManifest *m = SelectedManifest();
    if (!m)
        return nullptr;
    m->Loading = false;
    bool found = false;
    try {
        found = m->FindManifest(m->ManifestNo) && m->LoadFromFile();
    } catch (const std::exception &e) {
        // The manifest may well be there: the reason says what to put right.
        ShowError(e);
        return nullptr;
    }
    if (!found) {
        // The message has to come before RefreshData, which frees m and its name with it.
        MessageDlg(QStringLiteral("%1 '%2' not found.").arg(Defaults->ManifestLabel, m->ManifestName), mtError, 0,
                   mbOK);
        RefreshData(nullptr);
        return nullptr;
    }
    return m;
}

void TfrmManifestChild::NewManifest()
{
    if (!Ready() || !fCurrentUser->Privileges().CanCreateExam)
        return;
    const TDefaults &d = *Defaults;
    auto manifest = std::make_unique<TManifest>(MainConnection());
    manifest->ManifestNo = TManifest::ProposedNumber(MainConnection());
    manifest->ManifestName = QStringLiteral("New ") + d.ManifestLabel;
    manifest->ExamDate = Now();
    manifest->Creator = fCurrentUser->Description();
    manifest->CreateDate = Now();
    // A manifest not stored yet has no examinations to read, so its empty list counts as complete.
    manifest->ExamsRead = true;
    TfrmManifestEdit edit(this);
    edit.SetManifest(manifest.get());
    edit.SetNewManifest(true);
    if (DialogService().ExecDialog(edit) != mrOK)
        return;
    manifest->Changer = fCurrentUser->Description();
    manifest->ChangeDate = Now();
    try {
        manifest->SaveToFile(true, edit.NumberProposed());
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    // The local object does not go into the tree: the list is read again and the new manifest is
    // found by its number. That number is taken after the window and the save, not from the first
    // proposal.
    const int no = manifest->ManifestNo;
    FillTree(no);
    SetActions();
}

void TfrmManifestChild::EditManifest()
{
    TManifest *m = SelectedManifest();
    if (!Ready() || !m || !fCurrentUser->Privileges().CanModifyExam)
        return;
    // The window works on a copy, so a cancel or a failed save leaves the tree's manifest as it
    // was.
    TManifest changed(MainConnection());
    changed.Assign(*m);
    TfrmManifestEdit edit(this);
    edit.SetManifest(&changed);
    edit.SetNewManifest(false);
    if (DialogService().ExecDialog(edit) != mrOK)
        return;
    changed.Changer = fCurrentUser->Description();
    changed.ChangeDate = Now();
    try {
        // The manifest may have been deleted by someone else while the window was open. Raising
        // here sends that case through the same message as a failed save, and the name shown is
        // the one still in the tree.
        if (!changed.FindManifest(changed.ManifestNo))
            throw EManifestError(QStringLiteral("%1 '%2' not found.").arg(Defaults->ManifestLabel, m->ManifestName));
        changed.SaveToFile();
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    // Reached only after a successful save. The object and its node are updated in place, so the
    // tree needs no refill and the selection stays.
    m->Assign(changed);
    tvManifests->currentItem()->setText(0, m->ManifestName);
    SetActions();
}

void TfrmManifestChild::DeleteManifest()
{
    TManifest *m = SelectedManifest();
    if (!Ready() || !m || !fCurrentUser->Privileges().CanDeleteExam)
        return;
    const TDefaults &d = *Defaults;
    if (MessageDlg(QStringLiteral("Delete ") + d.ManifestLabel + QStringLiteral(" '") + m->ManifestName +
                       QStringLiteral("'?"),
                   mtConfirmation, 0, mbYes | mbNo) != mrYes)
        return;
    const int no = m->ManifestNo;
    try {
        TManifest::DeleteManifest(MainConnection(), no);
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    // The refill frees m, and 0 puts the selection on the root, since the deleted number is no
    // longer there to be found.
    FillTree(0);
    SetActions();
}

void TfrmManifestChild::OpenManifest()
{
    TManifest *m = LoadSelected();
    if (!m || !fCurrentUser->Privileges().CanViewExam)
        return;
    TfrmManifestView view(this);
    view.SetManifest(m);
    view.SetReadOnly(!fCurrentUser->Privileges().CanModifyExam);
    // The view changes m itself, not a copy as in EditManifest. Its answer is therefore not looked
    // at, and m is read again either way, so the pane goes on with what is stored.
    DialogService().ExecDialog(view);
    // Cancel keeps nothing of what the view changed: the manifest is read again.
    m->Loading = false;
    if (m->FindManifest(m->ManifestNo))
        m->LoadFromFile();
    SetActions();
}

void TfrmManifestChild::AddCurrentExam()
{
    TManifest *m = SelectedManifest();
    if (!Ready() || !m || !fExamView || !fExamView->isVisible() || fExamView->CurrentExam() < 1)
        return;
    const int examNo = fExamView->CurrentExam();
    try {
        // Only one number is passed, so the result holds either that number or one refusal. A
        // refusal thus means that nothing was saved.
        const TManifestAddResult result = AddExamsToManifest(*m, {examNo});
        if (!result.Refused.isEmpty()) {
            fExamView->MessageDlg(result.Refused.join(u'\n'), mtWarning, 0, mbOK);
            return;
        }
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    if (MainFormIntf)
        MainFormIntf->SetStatus(Defaults->ExamLabel + QStringLiteral(" ") + QString::number(examNo) +
                                QStringLiteral(" added to ") + Defaults->ManifestLabel);
    SetActions();
}

void TfrmManifestChild::ExportManifest()
{
    TManifest *m = LoadSelected();
    if (!m || !fCurrentUser->Privileges().CanModifyExam)
        return;
    const TDefaults &d = *Defaults;
    // Refused before the file is asked for.
    if (QString refused; !ExportableStyles(*m, refused)) {
        MessageDlg(refused, mtWarning, 0, mbOK);
        return;
    }
    TSaveDialog save;
    save.Owner = this;
    save.Title = QStringLiteral("Export ") + d.ManifestLabel + QStringLiteral(" to Ferncast");
    save.InitialDir = GetMyDocumentsFolder(false);
    save.FileName = CleanFileName(m->ManifestName, 0, false) + QStringLiteral(".mft");
    save.Filter = d.ManifestLabel + QStringLiteral(" export files (*.mft)|*.mft");
    save.DefaultExt = QStringLiteral("mft");
    if (!ExecuteSaveDialog(save))
        return;
    // Keeps the user out of both panes while the bundle is written from m, since a refill of the
    // tree would free it.
    setEnabled(false);
    if (fExamView && fExamView->isVisible())
        fExamView->setEnabled(false);
    QString error;
    const bool written = ExportManifestBundle(this, *m, save.FileName, error);
    setEnabled(true);
    // Visibility is not asked for here, unlike above, so a view hidden in the meantime is not left
    // disabled.
    if (fExamView)
        fExamView->setEnabled(true);
    if (!written) {
        MessageDlg(error, mtError, 0, mbOK);
        return;
    }
    if (MainFormIntf)
        MainFormIntf->SetStatus(d.ManifestLabel + QStringLiteral(" Export Complete"));
}

void TfrmManifestChild::ImportManifest()
{
    TManifest *m = LoadSelected();
    if (!m || !fCurrentUser->Privileges().CanModifyExam)
        return;
    setEnabled(false);
    if (fExamView && fExamView->isVisible())
        fExamView->setEnabled(false);
    // An error is shown and the method goes on, so that both panes are enabled again and the
    // commands brought up to date after a failed import too.
    try {
        HigherWindows().ImportManifestStatistics(this, *m);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    setEnabled(true);
    if (fExamView)
        fExamView->setEnabled(true);
    SetActions();
}
