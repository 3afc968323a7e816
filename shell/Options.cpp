/*
 * Builds the options dialog, copies the program's settings into its boxes when it is shown and
 * writes them back on OK. BuildForm creates the pages from parallel tables. FillPages and
 * StoreOptions then walk the same option bindings, finding each bound box by object name, and
 * handle by hand the boxes that need conversion or belong to a frame. StoreOptions finishes its
 * checks before it writes to Defaults, so a refused OK changes no setting. A change of database
 * connection takes a separate path: it is edited in a working copy of the UDL file, which
 * ApplyUDLChange puts in place after the dialog was accepted.
 */
#include "shell/Options.h"

#include "data/Audit.h"
#include "data/Colours.h"
#include "data/SettingEntries.h"
#include "data/SqlUtils.h"
#include "data/StatusUse.h"
#include "data/UdlFile.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "shell/ChooseColour.h"
#include "shell/ConnectionDialog.h"
#include "shell/FormBuilder.h"
#include "shell/OptionsBoxes.h"
#include "shell/RTSpin.h"
#include "shell/UIHelpers.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"
#include "util/StringUtils.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

// Replaceable, so that a font can be chosen without opening Qt's dialog. The font passed in is the
// starting choice and is overwritten only when the result is true, so a cancelled choice leaves it
// alone.
std::function<bool(TFont &, QWidget *)> TfrmOptions::ChooseFontHook = [](TFont &font, QWidget *owner) {
    bool ok = false;
    QFont start(font.Name, font.Size);
    const QFont chosen = QFontDialog::getFont(&ok, start, owner);
    if (ok) {
        font.Name = chosen.family();
        font.Size = chosen.pointSize();
    }
    return ok;
};
std::function<QString()> TfrmOptions::LocateUdlHook = [] { return LocateUdlFile(); };
// Must return true only when the edit was accepted, because SelectDatabase sets fUdlEdited from
// the result. The file it receives is the working copy, not the connection file in use.
std::function<bool(const QString &, QWidget *)> TfrmOptions::EditUdlHook = [](const QString &file, QWidget *owner) {
    return TfrmConnection::EditUdlFile(file, owner);
};

namespace
{

// The name becomes the page's object name, which GetHelpSubContext hands on as the help topic. The
// caption becomes the tree text once its ampersand is removed.
struct TPageInfo {
    const char *name;
    const char *caption;
};
// The position in this table is the page index used by the stack, by the tree nodes and by
// SetActivePageIndex. The pages and builders arrays in BuildForm follow the same order, so an
// entry moved or added here has to be moved or added there as well.
const TPageInfo kPages[] = {{"tbsAppearance", "&Appearance   "},
                            {"tbsBehaviour", "&Behaviour   "},
                            {"tbsSecurity", "Database"},
                            {"tbsNames", "&Objects   "},
                            {"tbsDescription", "&Description   "},
                            {"tbsFields", "&Fields   "},
                            {"tbsObjective", "&Objectives   "},
                            {"tbsReview", "&Review   "},
                            {"tbsStatistics", "S&tatistics   "},
                            {"tbsExport", "E&xport   "},
                            {"tbsImport", "&Import   "},
                            {"tbsStatus", "Stat&us   "},
                            {"tbsFlags", "F&lags   "}};
constexpr int kPageCount = int(sizeof(kPages) / sizeof(kPages[0]));
constexpr TFormBuilder::TAutoDefault kQtDefault = TFormBuilder::adOnFocus;

// Bold marks the boxes that hold the open bank's own settings (a bound box is marked by its binding).
enum TScopeMark { smShared, smBank };

// Returns the widget it was given, with its own type, so that a box can be made, marked and
// assigned in one expression.
template <class W> W *Marked(W *widget, TScopeMark mark)
{
    if (mark == smBank)
        TFormBuilder::MakeBold(widget);
    return widget;
}

// A check box that shows no setting of its own; its caption may come later, from the vocabulary.
QCheckBox *AddCheck(const TFormBuilder &b, QLayout *layout, const char *name, const QString &caption = QString(),
                    TScopeMark mark = smShared)
{
    return Marked(b.AddCheck(layout, QString::fromLatin1(name), caption), mark);
}

// A bold label, a folder box and its Browse button in one row.
QLineEdit *AddFolderRow(const TFormBuilder &b, QBoxLayout *layout, const char *caption, const char *name,
                        const char *button, QPushButton **browse)
{
    // Only the label is made bold; the edit box keeps the normal font. The button goes back
    // through browse because the caller connects it, and both callers need their own box and
    // caption for the folder dialog.
    auto *row = new QHBoxLayout;
    TFormBuilder::Add(row, Marked(b.Label(QString(), QString::fromLatin1(caption)), smBank));
    QLineEdit *edit = TFormBuilder::Add(row, b.Edit(QString::fromLatin1(name)));
    *browse = b.AddButton(row, QString::fromLatin1(button), QStringLiteral("Browse"), kQtDefault);
    layout->addLayout(row);
    return edit;
}

// Accepts labels and all kinds of buttons, check boxes included. A null control fails both casts,
// so a caption whose control is not found on the form is passed over without an error.
void SetCaption(QWidget *control, const QString &caption)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(caption);
}

} // namespace

TfrmOptions::TfrmOptions(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    resize(814, 492);
    setMinimumSize(820, 520);
    // The pages have to exist before the check below, since a box can be found by name only once
    // it is a descendant of the dialog.
    BuildForm();
    // A binding to a box that is not there, or to a setting never saved, fails the dialog at once.
    for (const TOptionBinding &binding : OptionBindings())
        if (SettingOf(binding); !BoundControl(binding))
            throw std::logic_error(std::string("the options dialog has no box ") + binding.Control);
}

// Catches the case where the dialog was accepted, which keeps the working copy, but ApplyUDLChange
// was not called. After a cancel or an applied change the file is already gone and the removal
// does nothing.
TfrmOptions::~TfrmOptions()
{
    RemoveWorkingCopy();
}

// The search goes through all levels of children, so boxes inside groups and panels are found too.
// Object names therefore have to be unique within the whole dialog, not just within a page.
QWidget *TfrmOptions::BoundControl(const TOptionBinding &binding) const
{
    return findChild<QWidget *>(QString::fromLatin1(binding.Control));
}

// The order in which the pages are built matters. BuildObjectives connects to edtSkill and
// edtSubject, made by BuildFields, and BuildStatus passes on cbxLiveStatus and cbxReviewStatus,
// made by BuildImport. Building either page earlier would use pointers that are not yet set.
void TfrmOptions::BuildForm()
{
    const TFormBuilder b(this);
    auto *outer = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout;
    tvOptions = b.Make<QTreeWidget>(QStringLiteral("tvOptions"));
    tvOptions->setHeaderHidden(true);
    tvOptions->setFixedWidth(155);
    tvOptions->setFrameShape(QFrame::NoFrame);
    pgcMain = b.Make<QStackedWidget>(QStringLiteral("pgcMain"));
    middle->addWidget(tvOptions);
    middle->addWidget(pgcMain, 1);
    outer->addLayout(middle, 1);

    // Addresses of the page members, in kPages order, so that the loop below can fill each member
    // as it creates the page.
    QWidget **pages[] = {&tbsAppearance, &tbsBehaviour, &tbsSecurity, &tbsNames,      &tbsDescription,
                         &tbsFields,     &tbsObjective, &tbsReview,   &tbsStatistics, &tbsExport,
                         &tbsImport,     &tbsStatus,    &tbsFlags};
    const std::function<QWidget *()> builders[] = {
        [this] { return BuildAppearance(); },  [this] { return BuildBehaviour(); },
        [this] { return BuildDatabase(); },    [this] { return BuildObjects(); },
        [this] { return BuildDescription(); }, [this] { return BuildFields(); },
        [this] { return BuildObjectives(); },  [this] { return BuildReview(); },
        [this] { return BuildStatistics(); },  [this] { return BuildExport(); },
        [this] { return BuildImport(); },      [this] { return BuildStatus(); },
        [this] { return BuildFlags(); }};
    auto *root = new QTreeWidgetItem(tvOptions, {QStringLiteral("Options")});
    // The root node carries index 0 as well, so selecting it shows the first page instead of none.
    root->setData(0, Qt::UserRole, 0);
    for (int i = 0; i < kPageCount; ++i) {
        QWidget *page = builders[i]();
        page->setObjectName(QString::fromLatin1(kPages[i].name));
        page->setProperty("caption", QString::fromLatin1(kPages[i].caption));
        *pages[i] = page;
        pgcMain->addWidget(page);
        auto *node = new QTreeWidgetItem(root, {QString::fromLatin1(kPages[i].caption).remove(QLatin1Char('&'))});
        // The stack index travels with the node. Pages are added to the stack in the same loop, so
        // node i and stack page i stay the same page.
        node->setData(0, Qt::UserRole, i);
    }
    root->setExpanded(true);
    // Selected before the handler is connected, so no page change is triggered here; the stack
    // already shows its first page at this point. Later selections go through the handler, which
    // does nothing while fChangeTab is false or when the tree has no current item.
    tvOptions->setCurrentItem(root->child(0));
    connect(tvOptions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && fChangeTab)
            pgcMain->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });

    auto *bottom = new QHBoxLayout;
    lblCurrentBank =
        b.Label(QStringLiteral("lblCurrentBank"), QStringLiteral("Bold Items affect currently selected bank"));
    // The tool tip keeps the text without a bank name. FillPages builds the label from it each
    // time, so names do not pile up when the dialog is shown again.
    lblCurrentBank->setToolTip(lblCurrentBank->text());
    bottom->addWidget(lblCurrentBank, 1);
    auto *ok = b.AddButton(bottom, QStringLiteral("btnOK"), QStringLiteral("&OK"), kQtDefault);
    ok->setDefault(true);
    auto *cancel = b.AddButton(bottom, QStringLiteral("btnCancel"), QStringLiteral("&Cancel"), kQtDefault);
    cancel->setProperty("cancelButton", true);
    auto *help = b.AddButton(bottom, QStringLiteral("btnHelp"), QStringLiteral("&Help"), kQtDefault);
    outer->addLayout(bottom);
    // A false result means a check failed and has already been reported; the dialog then stays
    // open on the page concerned with everything typed still in place.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (StoreOptions())
            done(mrOK);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpForForm(); });
}

QWidget *TfrmOptions::BuildAppearance()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *layout = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    // One row for each font. The first has no label member because its caption is not changed
    // later, so its label pointer is null and is tested before use. The boxes are read-only, since
    // their text is only a description of the font held in the dialog.
    struct {
        QLineEdit **edit;
        QLabel **label;
        const char *name, *labelName, *button;
    } fonts[] = {{&edtFont, nullptr, "edtFont", "", "btnFont"},
                 {&edtQuestionFont, &lblQuestionFont, "edtQuestionFont", "lblQuestionFont", "btnQuestionFont"},
                 {&edtItemFont, &lblItemFont, "edtItemFont", "lblItemFont", "btnItemFont"}};
    int row = 0;
    for (auto &f : fonts) {
        *f.edit = b.Edit(QString::fromLatin1(f.name));
        (*f.edit)->setReadOnly(true);
        QLabel *label = b.AddRow(grid, row, QStringLiteral("Default Font"), *f.edit, QString::fromLatin1(f.labelName));
        if (f.label)
            *f.label = label;
        auto *button = b.Button(QString::fromLatin1(f.button), QStringLiteral("Select"), kQtDefault);
        grid->addWidget(button, row, 2);
        // A copy of the pointer for the click handler, which runs long after the fonts table and
        // the loop variable have gone out of scope.
        QLineEdit *box = *f.edit;
        connect(button, &QPushButton::clicked, this, [this, box] { ChooseFont(box); });
        ++row;
    }
    layout->addLayout(grid);
    const TOptionBoxes boxes(b);
    boxes.PlaceAll(layout, {"chkShowSidebar", "chkShowToolbars", "chkShowLabels", "chkUseWord"});
    // Not one of the bound boxes: FillPages reads it from ShowTestQns and StoreOptions writes it
    // to the visibility of the test questions column. It is made bold by hand for the same reason.
    chkTestQns = AddCheck(b, layout, "chkTestQns", QString(), smBank);
    boxes.Place(layout, "chkShowSubTests");
    layout->addStretch();
    return page;
}

QWidget *TfrmOptions::BuildBehaviour()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *layout = new QVBoxLayout(page);
    const TOptionBoxes boxes(b);
    lblCategoryList = TFormBuilder::Add(layout, b.Label(QStringLiteral("lblCategoryList")));
    boxes.PlaceAll(layout, {"chkCategorySort", "QuestionTitleFromQuestionTextCheckBox", "chkQuestionText",
                            "cbIgnoreEmptyText", "cbAskBeforeClose", "chkFeedback", "chkItemKeywords"});
    cbDeletedVisible = AddCheck(b, layout, "cbDeletedVisible");
    chkLists = boxes.Placed<QCheckBox>(layout, "chkLists");
    chkObjectives = boxes.Placed<QCheckBox>(layout, "chkObjectives");
    lblShowOmitted = TFormBuilder::Add(layout, b.Label(QStringLiteral("lblShowOmitted")));
    boxes.PlaceAll(layout, {"chkShowOmitted", "cbAngoffMean"});
    layout->addStretch();
    // Uses clicked rather than toggled, so it answers the user but not the setChecked calls made
    // while filling. The rules are made anew at each click because the bank and user may have been
    // set after the page was built.
    connect(chkObjectives, &QCheckBox::clicked, this, [this](bool checked) {
        chkLists->setVisible(TOptionsRules(*Defaults, fCurrentBank, fCurrentUser).ListsShown(checked));
    });
    return page;
}

QWidget *TfrmOptions::BuildDatabase()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *layout = new QVBoxLayout(page);
    chkLogon = AddCheck(b, layout, "chkLogon", QStringLiteral("Users must &Logon and enter a password"));
    pnlAudit = b.Make<QWidget>(QStringLiteral("pnlAudit"));
    auto *audit = new QHBoxLayout(pnlAudit);
    const TFormBuilder inAudit = b.In(pnlAudit);
    chkAudit = AddCheck(inAudit, audit, "chkAudit", QStringLiteral("Keep an &Audit log"));
    auto *viewLog = inAudit.AddButton(audit, QStringLiteral("btnViewLog"), QStringLiteral("&View Log"), kQtDefault);
    layout->addWidget(pnlAudit);
    auto *select = b.AddButton(layout, QStringLiteral("btnSelectDatabase"),
                               QStringLiteral("&Select SQL Server Database"), kQtDefault);
    chkCompress = AddCheck(b, layout, "chkCompress", QStringLiteral("Validate and Compress Pictures"));
    pnlCompress = b.Make<QWidget>(QStringLiteral("pnlCompress"));
    auto *compress = new QHBoxLayout(pnlCompress);
    const TFormBuilder inCompress = b.In(pnlCompress);
    cbxCompressAction = TFormBuilder::Add(compress, inCompress.Combo(QStringLiteral("cbxCompressAction")));
    // The order is part of the stored setting: CompressAction is the entry's index plus one, with
    // 0 meaning that the check box is off. Saving without asking is thus 1, asking is 2 and
    // refusing is 3.
    cbxCompressAction->addItems({QStringLiteral("Compress and save picture without asking"),
                                 QStringLiteral("Ask to save compressed picture"),
                                 QStringLiteral("Do not allow picture to be saved")});
    TFormBuilder::Add(compress, inCompress.Label(QString(), QStringLiteral("If larger than")));
    // Shows megabytes with one decimal place, while the setting itself is held in kilobytes;
    // FillPages divides by 1024 to get here.
    speCompressSize = TFormBuilder::Add(compress, inCompress.Make<TRTSpinEdit>(QStringLiteral("speCompressSize")));
    speCompressSize->SetDecimalPlaces(1);
    speCompressSize->SetIncrement(0.1);
    speCompressSize->SetMaxValue(1024);
    TFormBuilder::Add(compress, inCompress.Label(QString(), QStringLiteral("MB")));
    layout->addWidget(pnlCompress);
    layout->addStretch();
    // Follows the check box while the dialog is open. The signal comes only when the state really
    // changes, so FillPages also sets the panel itself.
    connect(chkCompress, &QCheckBox::toggled, this, [this](bool on) { EnableControls(pnlCompress, on); });
    connect(select, &QPushButton::clicked, this, [this] { SelectDatabase(); });
    connect(viewLog, &QPushButton::clicked, this, [] {
        // The whole trail: no bank, no examination.
        if (MainConnection().isOpen())
            TAudit(MainConnection()).View();
    });
    return page;
}

QWidget *TfrmOptions::BuildObjects()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *form = new QFormLayout(page);
    const TOptionBoxes boxes(b);
    boxes.PlaceAll(form, {"edtBank", "edtExam", "edtQuestion", "edtCategory", "edtItem"});
    // The station box shows one of two settings, chosen by the open bank's style.
    edtStation = b.Edit(QStringLiteral("edtStation"));
    lblStation = Marked(b.AddRow(form, QStringLiteral("Options"), edtStation, QStringLiteral("lblStation")), smBank);
    boxes.Place(form, "edtManifest");
    chkManifest = boxes.Placed<QCheckBox>(form, "chkManifest");
    return page;
}

QWidget *TfrmOptions::BuildDescription()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *form = new QFormLayout(page);
    const TOptionBoxes boxes(b);
    lblDescription = b.Label(QStringLiteral("lblDescription"));
    form->addRow(lblDescription);
    boxes.PlaceAll(form, {"edtTest", "edtOmit"});
    lMarkerQuestion = b.Label(QStringLiteral("lMarkerQuestion"));
    form->addRow(lMarkerQuestion);
    lblFeedback = b.Label(QStringLiteral("lblFeedback"));
    form->addRow(lblFeedback);
    boxes.PlaceAll(form, {"edtPosFeedback", "edtNegFeedback", "edtStatsSubject"});
    boxes.Place(form, "chkStatsSubject", TBoxMark::Plain);
    boxes.Place(form, "edtStatsFilter");
    boxes.Place(form, "chkStatsFilter", TBoxMark::Plain);
    return page;
}

QWidget *TfrmOptions::BuildFields()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *form = new QFormLayout(page);
    const TOptionBoxes boxes(b);
    boxes.Place(form, "edtCorrect");
    // Kept as members, together with the skill box, because BuildObjectives links its own boxes to
    // them.
    edtSubject = boxes.Placed<QLineEdit>(form, "edtSubject");
    edtSkill = boxes.Placed<QLineEdit>(form, "edtSkill");
    boxes.PlaceAll(form, {"edtEquipment", "edtPersonnel", "edtSynopsis", "edtCrossRef", "edtPassMark", "edtCCTScore"});
    return page;
}

QWidget *TfrmOptions::BuildObjectives()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *form = new QFormLayout(page);
    const TOptionBoxes boxes(b);
    boxes.PlaceAll(form, {"edtObjDomain", "edtObjCourse"});
    auto *edtObjSkill = boxes.Placed<QLineEdit>(form, "edtObjSkill");
    auto *edtObjSubject = boxes.Placed<QLineEdit>(form, "edtObjSubject");
    boxes.Place(form, "edtObjObjective");
    // The Skill and Subject labels are one setting shown on two pages.
    connect(edtSkill, &QLineEdit::textEdited, edtObjSkill, &QLineEdit::setText);
    // textEdited is sent for typing but not for setText, so the two Skill boxes can copy each
    // other without the change bouncing back and forth.
    connect(edtObjSkill, &QLineEdit::textEdited, edtSkill, &QLineEdit::setText);
    connect(edtSubject, &QLineEdit::textEdited, edtObjSubject, &QLineEdit::setText);
    return page;
}

QWidget *TfrmOptions::BuildReview()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *grid = new QGridLayout(page);
    grid->addWidget(b.Label(QString(), QStringLiteral("Show This Field")), 0, 0);
    const TOptionBoxes boxes(b);
    const std::pair<const char *, const char *> rows[] = {
        {"chkWriterCode", "edtWriterCode"}, {"chkAccessNo", "edtAccessNo"},
        {"chkStage2Ref", "edtStage2Ref"},   {"chkProofReadingQA", "edtProofReadingQA"},
        {"chkSyllabusQA", "edtSyllabusQA"}, {"chkStructuralQA", "edtStructuralQA"}};
    int row = 1;
    for (const auto &[check, edit] : rows) {
        boxes.Place(grid, row, 0, check);
        boxes.Place(grid, row, 1, edit);
        ++row;
    }
    // The heading takes row 0 and the six pairs take rows 1 to 6, so row is now 7. Giving that
    // empty row the stretch keeps the pairs together at the top.
    grid->setRowStretch(row, 1);
    return page;
}

QWidget *TfrmOptions::BuildStatistics()
{
    fraBands = new TfraBandsPage(*this);
    // The grids belong to the frame. These pointers are shortcuts that StoreOptions uses to read
    // the rows and to select the one that failed.
    sgdFacility = fraBands->sgdFacility;
    sgdDiscrim = fraBands->sgdDiscrim;
    return fraBands;
}

QWidget *TfrmOptions::BuildExport()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *layout = new QVBoxLayout(page);
    QPushButton *browse = nullptr;
    edtExportFolder =
        AddFolderRow(b, layout, "Default Folder for Export Files", "edtExportFolder", "btnExportFolder", &browse);
    connect(browse, &QPushButton::clicked, this,
            [this] { BrowseFolder(edtExportFolder, QStringLiteral("Default Export File Folder")); });

    grpSubTests = b.Group(QStringLiteral("grpSubTests"), QStringLiteral("Sub-tests and Feedback"));
    auto *sub = new QFormLayout(grpSubTests);
    // The page's bank settings are shown plain.
    constexpr TBoxMark plain = TBoxMark::Plain;
    const TOptionBoxes inSub = TOptionBoxes(b).In(grpSubTests);
    cbxSubTests = inSub.Placed<QComboBox>(sub, "cbxSubTests", plain);
    edtCatLevel = inSub.Placed<QLineEdit>(sub, "edtCatLevel", plain);
    // The label is made along with the box when it is placed in the form, so it is fetched from
    // the layout afterwards. UpdateExportEnabling needs it to grey the label together with its
    // box.
    lblCatLevel = static_cast<QLabel *>(sub->labelForField(edtCatLevel));
    cbxFeedback = inSub.Placed<QComboBox>(sub, "cbxFeedback", plain);
    rgpFeedback = static_cast<QGroupBox *>(inSub.Place(sub, "rgpFeedback", plain, {{"Plain Text"}, {"Rich Text"}}));
    layout->addWidget(grpSubTests);
    // Connected after the group's boxes exist, because the handler reads both lists and changes
    // the level box, its label and the feedback style group.
    connect(cbxSubTests, &QComboBox::currentIndexChanged, this, [this] { UpdateExportEnabling(); });
    connect(cbxFeedback, &QComboBox::currentIndexChanged, this, [this] { UpdateExportEnabling(); });

    grpQTIExport = b.Group(QStringLiteral("grpQTIExport"), QStringLiteral("When exporting to QTI XML"));
    auto *qti = new QVBoxLayout(grpQTIExport);
    const TOptionBoxes inQti = TOptionBoxes(b).In(grpQTIExport);
    auto *lang = new QFormLayout;
    inQti.Place(lang, "cbxLanguage", plain,
                {{"English"}, {"Deutsch"}, {"Español"}, {"Français"}, {"Italiano"}, {"Português"}});
    qti->addLayout(lang);
    // Side by side, so that the page's groups keep their height at the dialog's usual size.
    auto *formats = new QHBoxLayout;
    inQti.Place(formats, "rgpTextStyle", plain, {{"Plain Text"}, {"RTF"}, {"HTML"}});
    inQti.Place(formats, "rgpImageStyle", plain, {{"JPEG"}, {"PNG"}, {"GIF"}});
    qti->addLayout(formats);
    QWidget *xml =
        inQti.Place(formats, "grpXMLOptions", TBoxMark::ByScope,
                    {{"Export QTI Namespaces", "cbExportNamespaces"}, {"Export Manifest", "cbExportManifest"}});
    // Takes up the spare height, so that the two check boxes stay at the top when the neighbouring
    // groups are taller.
    static_cast<QBoxLayout *>(xml->layout())->addStretch();
    layout->addWidget(grpQTIExport);
    layout->addStretch();
    return page;
}

QWidget *TfrmOptions::BuildImport()
{
    auto *page = new QWidget;
    const TFormBuilder b(page);
    auto *layout = new QVBoxLayout(page);
    QGroupBox *options = b.VGroup(QStringLiteral("grpImportOptions"), QStringLiteral("Import options"));
    auto *opt = static_cast<QBoxLayout *>(options->layout());
    const TFormBuilder inOptions = b.In(options);
    QPushButton *browse = nullptr;
    edtImportFolder =
        AddFolderRow(inOptions, opt, "Default Folder for Import Files", "edtImportFolder", "btnImportFolder", &browse);
    const TOptionBoxes boxes(b);
    boxes.In(options).Place(opt, "chkCopyFeedback");
    layout->addWidget(options);
    connect(browse, &QPushButton::clicked, this,
            [this] { BrowseFolder(edtImportFolder, QStringLiteral("Default Import File Folder")); });

    QGroupBox *status = b.VGroup(QStringLiteral("grpImportedStatus"), QStringLiteral("Imported Status"));
    const TFormBuilder inStatus = b.In(status);
    chkQuestionStatus =
        boxes.In(status).Placed<QCheckBox>(static_cast<QBoxLayout *>(status->layout()), "chkQuestionStatus");
    pnlStatusRule = inStatus.Make<QWidget>(QStringLiteral("pnlStatusRule"));
    auto *rule = new QGridLayout(pnlStatusRule);
    const TOptionBoxes inRule = boxes.In(pnlStatusRule);
    cbxLiveStatus = inRule.Placed<QComboBox>(rule, 0, 0, "cbxLiveStatus");
    inRule.Place(rule, 0, 2, "edtFacilityLow");
    inRule.Place(rule, 0, 4, "edtFacilityHigh");
    inRule.Place(rule, 1, 0, "edtPointBiser");
    cbxReviewStatus = inRule.Placed<QComboBox>(rule, 2, 0, "cbxReviewStatus");
    status->layout()->addWidget(pnlStatusRule);
    layout->addWidget(status);
    connect(chkQuestionStatus, &QCheckBox::toggled, this, [this](bool on) { EnableControls(pnlStatusRule, on); });

    boxes.Place(layout, "grpQTIImport", TBoxMark::ByScope,
                {{"Add title to contents", "cbMergeTitle"},
                 {"Prefix title with identifier", "cbPrefixQuestionIdent"},
                 {"Strip HTML tags from plain texts", "cbUnescapeHTML"},
                 {"Reference QTI labels by text", "cbVarEqualValue"},
                 {"Reference QTI labels by letter", "cbVarEqualsLetter"},
                 {"Create new users based on VCard entries from manifest", "cbImportUsers"},
                 {"Remove HTML formatting", "cbStripHTML"}});
    layout->addStretch();
    return page;
}

QWidget *TfrmOptions::BuildStatus()
{
    fraStatus = new TfraStatusPage(*this);
    // Hands the two lists on the import page to the status frame, each with the setting it stands
    // for. FillPages fills that frame before it shows the bound values, so the lists have their
    // entries by then.
    fraStatus->AddStatusList(cbxLiveStatus, &TDefaults::LiveStatus);
    fraStatus->AddStatusList(cbxReviewStatus, &TDefaults::ReviewStatus);
    sgdStatus = fraStatus->sgdStatus;
    cbxLock = fraStatus->cbxLock;
    btnStatusDelete = fraStatus->btnStatusDelete;
    return fraStatus;
}

QWidget *TfrmOptions::BuildFlags()
{
    fraFlags = new TfraFlagsPage(*this);
    return fraFlags;
}

QColor TfrmOptions::RowColour(int row) const
{
    return fraBands->RowColour(row);
}

// --- navigation ---------------------------------------------------------------------------------------------

QWidget *TfrmOptions::ActivePage() const
{
    return pgcMain->currentWidget();
}

// A widget that is not one of the pages has index -1 and is ignored, leaving the current page as
// it is.
void TfrmOptions::SetActivePage(QWidget *page)
{
    const int index = pgcMain->indexOf(page);
    if (index >= 0)
        SetActivePageIndex(index);
}

int TfrmOptions::ActivePageIndex() const
{
    return pgcMain->currentIndex();
}

// Does nothing while page changes are locked, or when no node carries the index. Code that has to
// change page in a locked dialog must lift the lock first, as ShowFailure does.
void TfrmOptions::SetActivePageIndex(int index)
{
    if (!fChangeTab)
        return;
    QTreeWidgetItem *root = tvOptions->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->data(0, Qt::UserRole).toInt() == index) {
            tvOptions->setCurrentItem(root->child(i));
            // Needed although the tree's handler sets the page too: when the node is already the
            // current one, selecting it again sends no signal.
            pgcMain->setCurrentIndex(index);
            return;
        }
    }
}

// Passing false hides the tree and also blocks SetActivePageIndex, so the page to be shown has to
// be chosen before the dialog is locked.
void TfrmOptions::SetChangeTab(bool value)
{
    fChangeTab = value;
    tvOptions->setVisible(value);
}

// The enabled state of grpSubTests is also an input: UpdateExportEnabling reads it when FillPages
// or a change in one of the lists calls it, and sets the boxes inside the group accordingly.
void TfrmOptions::EnableExportSettings(bool exchange, bool qti)
{
    grpSubTests->setEnabled(exchange);
    grpQTIExport->setEnabled(qti);
}

// The help topic follows the page in view, for example tbsExport while the export page is open.
QString TfrmOptions::GetHelpSubContext(QWidget *) const
{
    return ActivePage() ? ActivePage()->objectName() : QString();
}

void TfrmOptions::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as when a minimised window is
    // restored. Filling again then would throw away what the user has typed.
    if (!event->spontaneous())
        FillPages();
}

// --- filling ------------------------------------------------------------------------------------------------

void TfrmOptions::ShowFontBox(QLineEdit *box, const TFont &font)
{
    // A size of 12 and the name Arial give "12pt Arial". The box is also drawn in that font, so it
    // doubles as a sample.
    box->setText(QStringLiteral("%1pt %2").arg(font.Size).arg(font.Name));
    box->setFont(QFont(font.Name, font.Size));
}

// Overwrites every box it fills with the current settings, so it must run before the user edits
// and not during it. The order counts: the bank's configuration is loaded first, then captions and
// list entries are set, then the bound values, and last the states that depend on what the boxes
// now hold.
void TfrmOptions::FillPages()
{
    TDefaults &d = *Defaults;
    if (!tvOptions->currentItem())
        SetActivePageIndex(0);
    if (!d.LastBank.isEmpty() && fCurrentBank) {
        // Loaded before any setting is read, so that the boxes show the open bank's values. The
        // callback is optional, hence the test.
        if (fCurrentBank->LoadConfiguration)
            fCurrentBank->LoadConfiguration();
        lblCurrentBank->setText(lblCurrentBank->toolTip() + QStringLiteral(" (") + fCurrentBank->Name +
                                QStringLiteral(")"));
    }
    const TOptionsRules rules(d, fCurrentBank, fCurrentUser);
    for (const TOptionCaption &caption : OptionCaptions(d, fCurrentBank))
        SetCaption(findChild<QWidget *>(QString::fromLatin1(caption.Control)), caption.Caption);

    // The lists the vocabulary names come first, so that the bound boxes find their entries.
    cbxSubTests->blockSignals(true);
    // Signals are blocked because clearing and refilling move the current index, and each move
    // would run UpdateExportEnabling on a half-filled list. The position of an entry matters,
    // since that index is what the rules are asked about; 0 is "(not used)".
    cbxSubTests->clear();
    cbxSubTests->addItems(
        {QStringLiteral("(not used)"), d.CategoryLabel, d.CourseLabel, d.SkillLabel, d.SubjectLabel, d.ObjectiveLabel});
    cbxSubTests->blockSignals(false);
    cbxFeedback->blockSignals(true);
    cbxFeedback->clear();
    cbxFeedback->addItems({QStringLiteral("(not used)"), d.PosFeedbackLabel, d.NegFeedbacklabel, d.CourseLabel,
                           d.SkillLabel, d.SubjectLabel, d.ObjectiveLabel});
    cbxFeedback->blockSignals(false);
    fraStatus->Fill(d);
    // A binding without an Enabled or Shown rule leaves that state of its box alone. Where there
    // is a Shown rule, the label named by the binding is shown or hidden with its box, so no
    // caption is left standing without one.
    for (const TOptionBinding &binding : OptionBindings()) {
        QWidget *box = BoundControl(binding);
        ShowOptionValue(box, binding.Kind, OptionShown(binding, d));
        if (binding.Enabled)
            box->setEnabled(binding.Enabled(rules));
        if (binding.Shown) {
            const bool shown = binding.Shown(rules);
            box->setVisible(shown);
            if (binding.Label)
                if (QWidget *label = findChild<QWidget *>(QString::fromLatin1(binding.Label)))
                    label->setVisible(shown);
        }
    }

    // Appearance
    fFont = d.Font;
    fQuestionFont = d.QuestionFont;
    fItemFont = d.ItemFont;
    // The boxes show the dialog's own copies of the fonts. ChooseFont changes only these copies,
    // and StoreOptions writes them to the settings, so Cancel needs no undo.
    ShowFontBox(edtFont, fFont);
    ShowFontBox(edtQuestionFont, fQuestionFont);
    ShowFontBox(edtItemFont, fItemFont);
    chkTestQns->setChecked(d.ShowTestQns());

    // Behaviour
    cbDeletedVisible->setChecked(d.DeletedVisible());
    cbDeletedVisible->setVisible(rules.DeletedShown());
    lblShowOmitted->setVisible(rules.OmittedShown());

    // Database
    chkLogon->setChecked(fLogon);
    chkLogon->setEnabled(rules.LogonEditable());
    chkAudit->setChecked(fAudit);
    EnableControls(pnlAudit, rules.AuditEditable());
    chkCompress->setChecked(d.CompressAction != 0);
    // Moves from the setting to the list position: a CompressAction of 2 ticks the box and selects
    // index 1, the entry that asks. With 0 the box is clear and index 0 waits as the first choice
    // should the user tick it.
    cbxCompressAction->setCurrentIndex(d.CompressAction > 0 ? d.CompressAction - 1 : 0);
    // From kilobytes to megabytes, so 1536 is shown as 1.5. Dividing by 1024.0 rather than 1024
    // keeps the fraction.
    speCompressSize->SetValue(d.CompressSize / 1024.0);
    // Set directly because the check box sends no signal when it already had this state, and the
    // panel would then keep whatever state it had before.
    EnableControls(pnlCompress, chkCompress->isChecked());

    // Objects and Fields
    if (QString TDefaults::*label = rules.StationLabelShown())
        edtStation->setText(d.*label);

    // Statistics
    fraBands->Fill(d);

    // Export and Import
    edtExportFolder->setText(d.ExportFolder());
    EnableControls(grpQTIExport, !fConfigureSubtests);
    // Comes after the list values have been shown, because it derives the state of the level box
    // and the feedback style from the selected entries.
    UpdateExportEnabling();
    edtImportFolder->setText(d.ImportFolder());
    EnableControls(pnlStatusRule, d.CheckStatus);

    fraFlags->Fill(d);
}

// Both results depend on the group as well as on the selected entry, so the group's state is read
// once and passed to each rule. It can be called at any time after BuildExport.
void TfrmOptions::UpdateExportEnabling()
{
    const bool group = grpSubTests->isEnabled();
    const bool category = TOptionsRules::CategoryLevelEditable(group, cbxSubTests->currentIndex());
    edtCatLevel->setEnabled(category);
    lblCatLevel->setEnabled(category);
    EnableControls(rgpFeedback, TOptionsRules::FeedbackStyleEditable(group, cbxFeedback->currentIndex()));
}

// --- fonts, folders, connection ------------------------------------------------------------------------------

void TfrmOptions::ChooseFont(QLineEdit *box)
{
    // Picks the font copy that belongs to the box; a box other than the first two means the item
    // font. The hook works on a further copy, so a cancelled choice changes neither the font nor
    // its box.
    TFont &font = box == edtFont ? fFont : box == edtQuestionFont ? fQuestionFont : fItemFont;
    TFont chosen = font;
    if (ChooseFontHook && ChooseFontHook(chosen, this)) {
        font = chosen;
        ShowFontBox(box, font);
    }
}

void TfrmOptions::BrowseFolder(QLineEdit *box, const QString &caption)
{
    TFileRequest request;
    request.Kind = TFileDialogKind::Folder;
    request.Title = caption;
    request.InitialDir = box->text();
    request.Owner = this;
    const TFileAnswer answer = DialogService().ChooseFile(request);
    // Cancelling, or an answer without a folder, leaves the box unchanged.
    if (answer.Accepted && !answer.Files.isEmpty()) {
        QString folder = answer.Files.first();
        // The folder is kept with a closing slash: D:/Export becomes D:/Export/, while D:/ stays
        // as it is.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        box->setText(folder);
    }
}

// Nothing the user changes here touches the connection file itself. The changes go into a copy
// beside it, which waits for ApplyUDLChange or is deleted when the dialog is cancelled.
void TfrmOptions::SelectDatabase()
{
    fBrowsePressed = true;
    fOriginalUDL = LocateUdlHook ? LocateUdlHook() : QString();
    if (fOriginalUDL.isEmpty())
        return;
    const QFileInfo info(fOriginalUDL);
    // Data.udl gives Data-changed.udl in the same folder. Only the last extension is dropped, so
    // Data.old.udl gives Data.old-changed.udl.
    fModifiedUDL = info.dir().filePath(info.completeBaseName() + QStringLiteral("-changed.udl"));
    // QFile::copy refuses to overwrite, so a copy left from an earlier attempt has to go first.
    // Pressing the button again therefore starts afresh from the original file.
    QFile::remove(fModifiedUDL);
    if (!QFile::copy(fOriginalUDL, fModifiedUDL))
        return;
    // The working copy may name a server and user: only its owner reads it.
    QFile::setPermissions(fModifiedUDL, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // An exception must not leave this method, because it is called from a button's signal and Qt
    // does not support exceptions passing through its event loop. The message is shown and the
    // dialog carries on.
    try {
        if (EditUdlHook && EditUdlHook(fModifiedUDL, this))
            fUdlEdited = true;
    } catch (const std::exception &e) {
        ShowErrorDialog(QString::fromUtf8(e.what()), nullptr, 0);
    }
}

// May be called repeatedly: removing a file that is no longer there merely fails, and the empty
// name means that no database was ever selected.
void TfrmOptions::RemoveWorkingCopy()
{
    if (!fModifiedUDL.isEmpty())
        QFile::remove(fModifiedUDL);
}

// Call this after the dialog was closed with OK and while it still exists, since both done, for
// other results, and the destructor delete the working copy. Returns true only when the connection
// file was really replaced; without a selection or a working copy it returns false and leaves that
// file alone.
bool TfrmOptions::ApplyUDLChange()
{
    bool ok = false;
    if (fBrowsePressed && !fOriginalUDL.isEmpty() && QFileInfo::exists(fOriginalUDL) &&
        QFileInfo::exists(fModifiedUDL)) {
        // The new content is first written in full beside the original. A copy that fails halfway
        // then damages only the .new file, not the connection in use. An old .new file is removed
        // first because the copy would not overwrite it.
        const QString staging = fOriginalUDL + QStringLiteral(".new");
        QFile::remove(staging);
        ok = QFile::copy(fModifiedUDL, staging);
        if (ok) {
            // The working copy was narrowed to its owner, and a copied file takes over those
            // permissions. Without this, other accounts that could read the connection file before
            // would be locked out.
            QFile::setPermissions(staging, QFile::permissions(fOriginalUDL));
            // Replace in one step: removing the old file first would lose the connection if the rename failed.
            ok = MoveFileIntoPlace(staging, fOriginalUDL);
        }
    }
    RemoveWorkingCopy();
    return ok;
}

void TfrmOptions::done(int result)
{
    // Qt brings both accepting and rejecting a dialog through here, so the Escape key is covered
    // as well as the Cancel button. On OK the working copy stays for ApplyUDLChange.
    if (result != mrOK)
        RemoveWorkingCopy();
    TfrmBaseDialog::done(result);
}

void TfrmOptions::ShowFailure(QWidget *page, QWidget *control, const QString &message, TMsgDlgButtons buttons)
{
    const bool change = fChangeTab;
    // Lifts the lock just long enough to show the page with the error, since SetActivePageIndex
    // ignores requests while it is set. The member is changed directly, because SetChangeTab would
    // also make the hidden tree appear. The focus is set before the message, so that the user is
    // back at the faulty box once it is closed.
    fChangeTab = true;
    SetActivePage(page);
    fChangeTab = change;
    if (control)
        control->setFocus();
    MessageDlg(message, mtError, 0, buttons);
}

// --- storing ------------------------------------------------------------------------------------------------

bool TfrmOptions::StoreOptions()
{
    TDefaults &d = *Defaults;
    // Every check first: a refusal must leave the settings as they were.
    const TBandCheck facility = CheckBands(fraBands->Rows(sgdFacility), 0.0f, true);
    if (!facility.Ok) {
        // Selects the row that broke the order before the page is shown, so the user sees which
        // band to correct.
        sgdFacility->setCurrentCell(facility.FailingRow, 1);
        ShowFailure(tbsStatistics, sgdFacility, BandOrderMessage(), mbRetry);
        return false;
    }
    const TBandCheck discrim = CheckBands(fraBands->Rows(sgdDiscrim), -1.0f, false);
    if (!discrim.Ok) {
        sgdDiscrim->setCurrentCell(discrim.FailingRow, 1);
        ShowFailure(tbsStatistics, sgdDiscrim, BandOrderMessage(), mbRetry);
        return false;
    }
    const std::optional<int> catLevel = ParseCategoryLevel(edtCatLevel->text());
    // An empty result means that the text could not be read as a whole number: "two" is stopped
    // here. The number itself is not used further in this method.
    if (!catLevel) {
        ShowFailure(tbsExport, edtCatLevel, d.CategoryLabel + QStringLiteral(" Level must be a whole number."), mbOK);
        return false;
    }
    // Read once, then both checked and stored, so what is saved is what was checked. The row index
    // also leads to the edit box that receives the focus on a failure.
    const std::vector<TFlagRow> flags = fraFlags->Rows();
    for (int i = 0; i < int(flags.size()); ++i) {
        if (!IsValidFlagName(flags[size_t(i)].Description)) {
            ShowFailure(tbsFlags, fraFlags->RowEdit(i), FlagCommaMessage(), mbOK);
            return false;
        }
    }
    const TStatusListEditor &statuses = fraStatus->ReadGrid();

    const TOptionsRules rules(d, fCurrentBank, fCurrentUser);
    // These two go back to the dialog's members, from which FillPages took them, and not into
    // Defaults.
    fLogon = chkLogon->isChecked();
    fAudit = chkAudit->isChecked();
    // What the boxes change is decided against the values held before they are stored.
    fManifestsChanged = chkManifest->isChecked() != d.ShowManifests;
    // Only the decision is made here. Once the loop below has overwritten the old settings with
    // the boxes' values, the change could no longer be detected.
    const bool rebuildObjectives = rules.RebuildsObjectives(chkLists->isChecked(), chkObjectives->isChecked());
    for (const TOptionBinding &binding : OptionBindings())
        StoreOption(binding, d, OptionBoxValue(BoundControl(binding), binding.Kind));

    // The database kind is fixed here, so only the data folder is set.
    d.DataDir = GetLocalAppDataFolder(false);
    // Turns the three boxes back into the form that FillPages reads: a mode of 2 with 1536 KB is
    // what it shows as a ticked box, entry index 1 and 1.5 MB.
    const TPicturePolicy policy =
        PicturePolicyOf(chkCompress->isChecked(), cbxCompressAction->currentIndex(), speCompressSize->Value());
    d.CompressAction = policy.Mode;
    d.CompressSize = policy.SizeKB;
    d.ColumnTestQn()->sVisible = chkTestQns->isChecked();
    // The rule yields the member to write to, or null when the station text belongs to neither
    // setting, in which case the text is not stored.
    if (QString TDefaults::*label = rules.StationLabelStored())
        d.*label = edtStation->text();
    d.Font = fFont;
    d.QuestionFont = fQuestionFont;
    d.ItemFont = fItemFont;
    // For users of other levels the setting is left as it is, whatever state the box is in.
    if (d.UserLevel == ulAdministrator)
        d.SetDeletedVisible(cbDeletedVisible->isChecked());
    // Waits until the bindings have been stored, so that the list is built under the new settings.
    // The bank pointer is followed as soon as rebuildObjectives is true, so RebuildsObjectives has
    // to answer false when no bank is open.
    if (rebuildObjectives && fCurrentBank->BuildObjectiveList)
        fCurrentBank->BuildObjectiveList();
    // Uses the bands returned by the checks above instead of reading the grids again, so the
    // stored bands are exactly those that passed.
    ReplaceBands(d.FacilityDescList(), facility.Bands);
    ReplaceBands(d.DiscrimDescList(), discrim.Bands);
    d.SetExportFolder(edtExportFolder->text());
    d.SetImportFolder(edtImportFolder->text());
    statuses.Save(d);
    StoreFlags(d, flags);
    return true;
}
