#pragma once
// The options dialog: every page shows the settings object's values when the dialog is shown, and OK checks
// every page first and only then writes them all back. Saving the settings is the caller's business.
#include "data/Defaults.h"
#include "shell/BaseDialogForm.h"
#include "shell/OptionsListPages.h"
#include "shell/OptionsRules.h"
#include "shell/OptionsStore.h"
#include "util/TLHVDefs.h"

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TRTSpinEdit;
class TUser;

class TfrmOptions : public TfrmBaseDialog
{
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget *owner = nullptr);
    ~TfrmOptions() override;

    QWidget *ActivePage() const;
    void SetActivePage(QWidget *page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    bool Audit() const { return fAudit; }
    void SetAudit(bool value) { fAudit = value; }
    bool BrowsePressed() const { return fBrowsePressed; }
    bool ChangeTab() const { return fChangeTab; }
    void SetChangeTab(bool value);
    // The export page's delivery-product and QTI panels, for an export that uses only one of them.
    void EnableExportSettings(bool exchange, bool qti);
    bool ConfigureSubtests() const { return fConfigureSubtests; }
    void SetConfigureSubtests(bool value) { fConfigureSubtests = value; }
    const TOptionsBank *CurrentBank() const { return fCurrentBank; }
    void SetCurrentBank(const TOptionsBank *bank) { fCurrentBank = bank; }
    const TUser *CurrentUser() const { return fCurrentUser; }
    void SetCurrentUser(const TUser *user) { fCurrentUser = user; }
    bool Logon() const { return fLogon; }
    void SetLogon(bool value) { fLogon = value; }
    bool ManifestsChanged() const { return fManifestsChanged; }
    const QString &ModifiedUDL() const { return fModifiedUDL; }
    const QString &OriginalUDL() const { return fOriginalUDL; }

    // Copies the edited working copy over the real data link file; false when nothing was edited or the copy
    // failed. The working copy is removed either way.
    bool ApplyUDLChange();

    QString GetHelpSubContext(QWidget *control) const override;

    // Picks a font; tests answer it. The default shows the platform's font dialog.
    static std::function<bool(TFont &font, QWidget *owner)> ChooseFontHook;
    // Where the data link file is; the default locates (and if need be creates) the program's own.
    static std::function<QString()> LocateUdlHook;
    // Edits the working copy of the data link file; the default is the program's connection dialog.
    static std::function<bool(const QString &fileName, QWidget *owner)> EditUdlHook;

    // The OK button's work: checks every page, and writes them into the settings only when all pass. On a failed
    // check the page with the problem is shown and false returned.
    bool StoreOptions();
    // Fills every page from the settings (done each time the dialog is shown).
    void FillPages();

    // --- controls, found by object name; the boxes of bound settings are named by their bindings, and kept
    // here only where the dialog's own code reaches them ---
    QTreeWidget *tvOptions = nullptr;
    QStackedWidget *pgcMain = nullptr;
    QLabel *lblCurrentBank = nullptr;
    QWidget *tbsAppearance = nullptr, *tbsBehaviour = nullptr, *tbsSecurity = nullptr, *tbsNames = nullptr,
            *tbsDescription = nullptr, *tbsFields = nullptr, *tbsObjective = nullptr, *tbsReview = nullptr,
            *tbsStatistics = nullptr, *tbsExport = nullptr, *tbsImport = nullptr, *tbsStatus = nullptr,
            *tbsFlags = nullptr;
    // Appearance
    QLineEdit *edtFont = nullptr, *edtQuestionFont = nullptr, *edtItemFont = nullptr;
    QLabel *lblQuestionFont = nullptr, *lblItemFont = nullptr;
    QCheckBox *chkTestQns = nullptr;
    // Behaviour
    QLabel *lblCategoryList = nullptr, *lblShowOmitted = nullptr;
    QCheckBox *cbDeletedVisible = nullptr, *chkLists = nullptr, *chkObjectives = nullptr;
    // Database
    QCheckBox *chkLogon = nullptr, *chkAudit = nullptr, *chkCompress = nullptr;
    QWidget *pnlAudit = nullptr, *pnlCompress = nullptr;
    QComboBox *cbxCompressAction = nullptr;
    TRTSpinEdit *speCompressSize = nullptr;
    // Objects
    QLineEdit *edtStation = nullptr;
    QLabel *lblStation = nullptr;
    QCheckBox *chkManifest = nullptr;
    // Description
    QLabel *lblDescription = nullptr, *lMarkerQuestion = nullptr, *lblFeedback = nullptr;
    // Fields
    QLineEdit *edtSubject = nullptr, *edtSkill = nullptr;
    // Statistics, Status and Flags
    TfraBandsPage *fraBands = nullptr;
    TfraStatusPage *fraStatus = nullptr;
    TfraFlagsPage *fraFlags = nullptr;
    QTableWidget *sgdFacility = nullptr, *sgdDiscrim = nullptr, *sgdStatus = nullptr;
    QComboBox *cbxLock = nullptr;
    QWidget *btnStatusDelete = nullptr;
    // Export
    QLineEdit *edtExportFolder = nullptr, *edtCatLevel = nullptr;
    QLabel *lblCatLevel = nullptr;
    QGroupBox *grpSubTests = nullptr, *grpQTIExport = nullptr, *rgpFeedback = nullptr;
    QComboBox *cbxSubTests = nullptr, *cbxFeedback = nullptr;
    // Import
    QLineEdit *edtImportFolder = nullptr;
    QCheckBox *chkQuestionStatus = nullptr;
    QWidget *pnlStatusRule = nullptr;
    QComboBox *cbxLiveStatus = nullptr, *cbxReviewStatus = nullptr;
    QColor RowColour(int row) const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildForm();
    QWidget *BoundControl(const TOptionBinding &binding) const;
    QWidget *BuildAppearance();
    QWidget *BuildBehaviour();
    QWidget *BuildDatabase();
    QWidget *BuildObjects();
    QWidget *BuildDescription();
    QWidget *BuildFields();
    QWidget *BuildObjectives();
    QWidget *BuildReview();
    QWidget *BuildStatistics();
    QWidget *BuildExport();
    QWidget *BuildImport();
    QWidget *BuildStatus();
    QWidget *BuildFlags();

    void ChooseFont(QLineEdit *box);
    void BrowseFolder(QLineEdit *box, const QString &caption);
    void SelectDatabase();
    void RemoveWorkingCopy();
    void UpdateExportEnabling();
    void ShowFontBox(QLineEdit *box, const TFont &font);
    void ShowFailure(QWidget *page, QWidget *control, const QString &message, TMsgDlgButtons buttons);

    bool fAudit = false;
    bool fBrowsePressed = false;
    bool fChangeTab = true;
    bool fConfigureSubtests = false;
    const TOptionsBank *fCurrentBank = nullptr;
    const TUser *fCurrentUser = nullptr;
    bool fLogon = false;
    bool fManifestsChanged = false;
    QString fModifiedUDL, fOriginalUDL;
    // The fonts as chosen in the boxes; written to the settings only by OK.
    TFont fFont, fQuestionFont, fItemFont;
    bool fUdlEdited = false;
};
