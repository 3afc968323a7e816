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
#include "shell/RTSpin.h"
#include "shell/UIHelpers.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"
#include "util/StringUtils.h"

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
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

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
std::function<bool(const QString &, QWidget *)> TfrmOptions::EditUdlHook = [](const QString &file, QWidget *owner) {
    return TfrmConnection::EditUdlFile(file, owner);
};

namespace
{

struct TPageInfo {
    const char *name;
    const char *caption;
};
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

template <typename W> W *Named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLineEdit *AddEdit(QFormLayout *form, QWidget *parent, const char *name, const QString &caption, bool bold = false,
                   QLabel **label = nullptr)
{
    auto *edit = Named(new QLineEdit(parent), name);
    auto *l = new QLabel(caption, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    form->addRow(l, edit);
    if (label)
        *label = l;
    return edit;
}

QCheckBox *AddCheck(QLayout *layout, QWidget *parent, const char *name, const QString &caption, bool bold = false)
{
    auto *box = Named(new QCheckBox(caption, parent), name);
    if (bold) {
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
    }
    layout->addWidget(box);
    return box;
}

QPushButton *AddButton(QLayout *layout, QWidget *parent, const char *name, const QString &caption)
{
    auto *button = Named(new QPushButton(caption, parent), name);
    layout->addWidget(button);
    return button;
}

QGroupBox *RadioGroup(QWidget *parent, const char *name, const QString &caption, const QStringList &items)
{
    auto *group = Named(new QGroupBox(caption, parent), name);
    auto *layout = new QVBoxLayout(group);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], group);
        radio->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
        layout->addWidget(radio);
    }
    return group;
}

int RadioIndex(const QGroupBox *group)
{
    const auto radios = group->findChildren<QRadioButton *>();
    for (int i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            return i;
    return -1;
}

void SetRadioIndex(QGroupBox *group, int index)
{
    const auto radios = group->findChildren<QRadioButton *>();
    for (int i = 0; i < radios.size(); ++i)
        radios[i]->setChecked(i == index);
}

// Keeps backspace, the digits and the decimal separator.
void AcceptUnsignedDecimal(QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]*")), edit));
}

QString FloatBoxText(double value)
{
    return std::isnan(value) ? QString() : FormatFloatText(4, QString(), false, true, value);
}

double FloatBoxValue(const QLineEdit *edit)
{
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok ? value : NAN;
}

void SelectText(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// The boxes that show one stored setting each, page by page; a text box of the Objectives page comes after the
// Fields page's box of the same label, so that its text is the one kept. Each field must be a stored setting.
struct TCheckBinding {
    QCheckBox *TfrmOptions::*box;
    bool TDefaults::*setting;
};
struct TTextBinding {
    QLineEdit *TfrmOptions::*box;
    QString TDefaults::*setting;
};
const TCheckBinding kCheckBindings[] = {
    {&TfrmOptions::chkShowSidebar, &TDefaults::ShowSidebar},
    {&TfrmOptions::chkShowToolbars, &TDefaults::ShowToolbar},
    {&TfrmOptions::chkShowLabels, &TDefaults::ShowButtonText},
    {&TfrmOptions::chkUseWord, &TDefaults::UseWord},
    {&TfrmOptions::chkShowSubTests, &TDefaults::ShowSubTests},
    {&TfrmOptions::chkCategorySort, &TDefaults::CategorySort},
    {&TfrmOptions::QuestionTitleFromQuestionTextCheckBox, &TDefaults::QuestionTitle},
    {&TfrmOptions::chkQuestionText, &TDefaults::QuestionValidate},
    {&TfrmOptions::cbIgnoreEmptyText, &TDefaults::IgnoreEmptyText},
    {&TfrmOptions::cbAskBeforeClose, &TDefaults::AskBeforeClose},
    {&TfrmOptions::chkFeedback, &TDefaults::ShowFeedback},
    {&TfrmOptions::chkItemKeywords, &TDefaults::ShowItemKeywords},
    {&TfrmOptions::chkLists, &TDefaults::DropDownLists},
    {&TfrmOptions::chkObjectives, &TDefaults::ObjectivesTable},
    {&TfrmOptions::chkShowOmitted, &TDefaults::ShowOmit},
    {&TfrmOptions::cbAngoffMean, &TDefaults::AngoffMean},
    {&TfrmOptions::chkManifest, &TDefaults::ShowManifests},
    {&TfrmOptions::chkStatsSubject, &TDefaults::ShowStatsSubject},
    {&TfrmOptions::chkStatsFilter, &TDefaults::ShowStatsFilter},
    {&TfrmOptions::chkWriterCode, &TDefaults::ShowWriterCode},
    {&TfrmOptions::chkAccessNo, &TDefaults::ShowAccessNo},
    {&TfrmOptions::chkStage2Ref, &TDefaults::ShowStage2Ref},
    {&TfrmOptions::chkProofReadingQA, &TDefaults::ShowProofReadingQA},
    {&TfrmOptions::chkSyllabusQA, &TDefaults::ShowSyllabusQA},
    {&TfrmOptions::chkStructuralQA, &TDefaults::ShowStructuralQA},
    {&TfrmOptions::chkLock, &TDefaults::LockQuestions},
    {&TfrmOptions::chkChangeStatus, &TDefaults::ChangeStatus},
    {&TfrmOptions::chkCopyFeedback, &TDefaults::CopyFeedback},
    {&TfrmOptions::chkQuestionStatus, &TDefaults::CheckStatus},
};
const TTextBinding kTextBindings[] = {
    {&TfrmOptions::edtBank, &TDefaults::BankLabel},
    {&TfrmOptions::edtExam, &TDefaults::ExamLabel},
    {&TfrmOptions::edtQuestion, &TDefaults::QuestLabel},
    {&TfrmOptions::edtCategory, &TDefaults::CategoryLabel},
    {&TfrmOptions::edtItem, &TDefaults::ItemLabel},
    {&TfrmOptions::edtManifest, &TDefaults::ManifestLabel},
    {&TfrmOptions::edtTest, &TDefaults::TestQnLabel},
    {&TfrmOptions::edtOmit, &TDefaults::OmitLabel},
    {&TfrmOptions::edtPosFeedback, &TDefaults::PosFeedbackLabel},
    {&TfrmOptions::edtNegFeedback, &TDefaults::NegFeedbacklabel},
    {&TfrmOptions::edtStatsSubject, &TDefaults::StatsSubjectLabel},
    {&TfrmOptions::edtStatsFilter, &TDefaults::StatsFilterLabel},
    {&TfrmOptions::edtCorrect, &TDefaults::CorrectLabel},
    {&TfrmOptions::edtSubject, &TDefaults::SubjectLabel},
    {&TfrmOptions::edtSkill, &TDefaults::SkillLabel},
    {&TfrmOptions::edtEquipment, &TDefaults::EquipmentLabel},
    {&TfrmOptions::edtPersonnel, &TDefaults::PersonnelLabel},
    {&TfrmOptions::edtSynopsis, &TDefaults::SynopsisLabel},
    {&TfrmOptions::edtCrossRef, &TDefaults::CrossRefLabel},
    {&TfrmOptions::edtPassMark, &TDefaults::PassMarkLabel},
    {&TfrmOptions::edtCCTScore, &TDefaults::CCTScoreLabel},
    {&TfrmOptions::edtObjDomain, &TDefaults::DomainLabel},
    {&TfrmOptions::edtObjCourse, &TDefaults::CourseLabel},
    {&TfrmOptions::edtObjSkill, &TDefaults::SkillLabel},
    {&TfrmOptions::edtObjSubject, &TDefaults::SubjectLabel},
    {&TfrmOptions::edtObjObjective, &TDefaults::ObjectiveLabel},
    {&TfrmOptions::edtWriterCode, &TDefaults::WriterCodeLabel},
    {&TfrmOptions::edtAccessNo, &TDefaults::AccessNoLabel},
    {&TfrmOptions::edtStage2Ref, &TDefaults::Stage2RefLabel},
    {&TfrmOptions::edtProofReadingQA, &TDefaults::ProofReadingQALabel},
    {&TfrmOptions::edtSyllabusQA, &TDefaults::SyllabusQALabel},
    {&TfrmOptions::edtStructuralQA, &TDefaults::StructuralQALabel},
};

void FillBoundBoxes(TfrmOptions &form, const TDefaults &d)
{
    for (const TCheckBinding &b : kCheckBindings)
        (form.*b.box)->setChecked(d.*b.setting);
    for (const TTextBinding &b : kTextBindings)
        (form.*b.box)->setText(d.*b.setting);
}

void StoreBoundBoxes(const TfrmOptions &form, TDefaults &d)
{
    for (const TCheckBinding &b : kCheckBindings)
        d.*b.setting = (form.*b.box)->isChecked();
    for (const TTextBinding &b : kTextBindings)
        d.*b.setting = (form.*b.box)->text();
}

// A box bound to a field that is never saved would lose what the user typed at the next start; such a binding
// fails the dialog's construction (SettingEntryOf throws).
void CheckBindingsStored()
{
    for (const TCheckBinding &b : kCheckBindings)
        SettingEntryOf(b.setting);
    for (const TTextBinding &b : kTextBindings)
        SettingEntryOf(b.setting);
}

} // namespace

TfrmOptions::TfrmOptions(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    resize(814, 492);
    setMinimumSize(820, 520);
    CheckBindingsStored();
    BuildForm();
}

TfrmOptions::~TfrmOptions()
{
    RemoveWorkingCopy();
}

void TfrmOptions::BuildForm()
{
    auto *outer = new QVBoxLayout(this);
    auto *middle = new QHBoxLayout;
    tvOptions = Named(new QTreeWidget(this), "tvOptions");
    tvOptions->setHeaderHidden(true);
    tvOptions->setFixedWidth(155);
    tvOptions->setFrameShape(QFrame::NoFrame);
    pgcMain = Named(new QStackedWidget(this), "pgcMain");
    middle->addWidget(tvOptions);
    middle->addWidget(pgcMain, 1);
    outer->addLayout(middle, 1);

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
    root->setData(0, Qt::UserRole, 0);
    for (int i = 0; i < kPageCount; ++i) {
        QWidget *page = builders[i]();
        page->setObjectName(QString::fromLatin1(kPages[i].name));
        page->setProperty("caption", QString::fromLatin1(kPages[i].caption));
        *pages[i] = page;
        pgcMain->addWidget(page);
        auto *node = new QTreeWidgetItem(root, {QString::fromLatin1(kPages[i].caption).remove(QLatin1Char('&'))});
        node->setData(0, Qt::UserRole, i);
    }
    root->setExpanded(true);
    tvOptions->setCurrentItem(root->child(0));
    connect(tvOptions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && fChangeTab)
            pgcMain->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });

    auto *bottom = new QHBoxLayout;
    lblCurrentBank =
        Named(new QLabel(QStringLiteral("Bold Items affect currently selected bank"), this), "lblCurrentBank");
    lblCurrentBank->setToolTip(lblCurrentBank->text());
    bottom->addWidget(lblCurrentBank, 1);
    auto *ok = AddButton(bottom, this, "btnOK", QStringLiteral("&OK"));
    ok->setDefault(true);
    auto *cancel = AddButton(bottom, this, "btnCancel", QStringLiteral("&Cancel"));
    cancel->setProperty("cancelButton", true);
    auto *help = AddButton(bottom, this, "btnHelp", QStringLiteral("&Help"));
    outer->addLayout(bottom);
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
    auto *layout = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    struct {
        QLineEdit **edit;
        QLabel **label;
        const char *name, *button;
    } fonts[] = {{&edtFont, nullptr, "edtFont", "btnFont"},
                 {&edtQuestionFont, &lblQuestionFont, "edtQuestionFont", "btnQuestionFont"},
                 {&edtItemFont, &lblItemFont, "edtItemFont", "btnItemFont"}};
    int row = 0;
    for (auto &f : fonts) {
        auto *label = new QLabel(QStringLiteral("Default Font"), page);
        if (f.label)
            *f.label = label;
        *f.edit = Named(new QLineEdit(page), f.name);
        (*f.edit)->setReadOnly(true);
        auto *button = Named(new QPushButton(QStringLiteral("Select"), page), f.button);
        grid->addWidget(label, row, 0);
        grid->addWidget(*f.edit, row, 1);
        grid->addWidget(button, row, 2);
        QLineEdit *box = *f.edit;
        connect(button, &QPushButton::clicked, this, [this, box] { ChooseFont(box); });
        ++row;
    }
    layout->addLayout(grid);
    chkShowSidebar = AddCheck(layout, page, "chkShowSidebar", QStringLiteral("Show Sidebar"));
    chkShowToolbars = AddCheck(layout, page, "chkShowToolbars", QStringLiteral("Show Toolbars"));
    chkShowLabels = AddCheck(layout, page, "chkShowLabels", QStringLiteral("Show Text on Toolbar Buttons"));
    chkUseWord = AddCheck(layout, page, "chkUseWord", QStringLiteral("Use Microsoft Word as text editor"));
    chkTestQns = AddCheck(layout, page, "chkTestQns", QString(), true);
    chkShowSubTests = AddCheck(layout, page, "chkShowSubTests", QString(), true);
    layout->addStretch();
    return page;
}

QWidget *TfrmOptions::BuildBehaviour()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lblCategoryList = Named(new QLabel(page), "lblCategoryList");
    layout->addWidget(lblCategoryList);
    chkCategorySort = AddCheck(layout, page, "chkCategorySort", QString());
    QuestionTitleFromQuestionTextCheckBox = AddCheck(layout, page, "QuestionTitleFromQuestionTextCheckBox", QString());
    chkQuestionText = AddCheck(layout, page, "chkQuestionText", QString());
    cbIgnoreEmptyText = AddCheck(layout, page, "cbIgnoreEmptyText", QString());
    cbAskBeforeClose = AddCheck(layout, page, "cbAskBeforeClose", QStringLiteral("Ask before closing windows"));
    chkFeedback = AddCheck(layout, page, "chkFeedback", QString());
    chkItemKeywords = AddCheck(layout, page, "chkItemKeywords", QString());
    cbDeletedVisible = AddCheck(layout, page, "cbDeletedVisible", QString());
    chkLists = AddCheck(layout, page, "chkLists", QString());
    chkObjectives = AddCheck(layout, page, "chkObjectives", QStringLiteral("Use Course Objectives Table"), true);
    lblShowOmitted = Named(new QLabel(page), "lblShowOmitted");
    layout->addWidget(lblShowOmitted);
    chkShowOmitted = AddCheck(layout, page, "chkShowOmitted", QString(), true);
    cbAngoffMean = AddCheck(layout, page, "cbAngoffMean", QStringLiteral("Mean Angoff Score"));
    layout->addStretch();
    connect(chkObjectives, &QCheckBox::clicked, this,
            [this](bool checked) { chkLists->setVisible(!(Defaults->ObjectivesTable && checked)); });
    return page;
}

QWidget *TfrmOptions::BuildDatabase()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    chkLogon = AddCheck(layout, page, "chkLogon", QStringLiteral("Users must &Logon and enter a password"));
    pnlAudit = Named(new QWidget(page), "pnlAudit");
    auto *audit = new QHBoxLayout(pnlAudit);
    chkAudit = AddCheck(audit, pnlAudit, "chkAudit", QStringLiteral("Keep an &Audit log"));
    auto *viewLog = AddButton(audit, pnlAudit, "btnViewLog", QStringLiteral("&View Log"));
    layout->addWidget(pnlAudit);
    auto *select = AddButton(layout, page, "btnSelectDatabase", QStringLiteral("&Select SQL Server Database"));
    chkCompress = AddCheck(layout, page, "chkCompress", QStringLiteral("Validate and Compress Pictures"));
    pnlCompress = Named(new QWidget(page), "pnlCompress");
    auto *compress = new QHBoxLayout(pnlCompress);
    cbxCompressAction = Named(new QComboBox(pnlCompress), "cbxCompressAction");
    cbxCompressAction->addItems({QStringLiteral("Compress and save picture without asking"),
                                 QStringLiteral("Ask to save compressed picture"),
                                 QStringLiteral("Do not allow picture to be saved")});
    compress->addWidget(cbxCompressAction);
    compress->addWidget(new QLabel(QStringLiteral("If larger than"), pnlCompress));
    speCompressSize = Named(new TRTSpinEdit(pnlCompress), "speCompressSize");
    speCompressSize->SetDecimalPlaces(1);
    speCompressSize->SetIncrement(0.1);
    speCompressSize->SetMaxValue(1024);
    compress->addWidget(speCompressSize);
    compress->addWidget(new QLabel(QStringLiteral("MB"), pnlCompress));
    layout->addWidget(pnlCompress);
    layout->addStretch();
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
    auto *form = new QFormLayout(page);
    edtBank = AddEdit(form, page, "edtBank", QStringLiteral("Bank"));
    edtExam = AddEdit(form, page, "edtExam", QStringLiteral("Exam"));
    edtQuestion = AddEdit(form, page, "edtQuestion", QStringLiteral("Question"), true);
    edtCategory = AddEdit(form, page, "edtCategory", QStringLiteral("Category"), true);
    edtItem = AddEdit(form, page, "edtItem", QStringLiteral("Item"), true);
    edtStation = AddEdit(form, page, "edtStation", QStringLiteral("Options"), true, &lblStation);
    lblStation->setObjectName(QStringLiteral("lblStation"));
    edtManifest = AddEdit(form, page, "edtManifest", QStringLiteral("Manifest"));
    chkManifest = Named(new QCheckBox(QStringLiteral("Show"), page), "chkManifest");
    form->addRow(QString(), chkManifest);
    return page;
}

QWidget *TfrmOptions::BuildDescription()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    lblDescription = Named(new QLabel(page), "lblDescription");
    form->addRow(lblDescription);
    edtTest = AddEdit(form, page, "edtTest", QStringLiteral("Marker"), true);
    edtOmit = AddEdit(form, page, "edtOmit", QStringLiteral("Omit"), true);
    lMarkerQuestion = Named(new QLabel(page), "lMarkerQuestion");
    form->addRow(lMarkerQuestion);
    lblFeedback = Named(new QLabel(page), "lblFeedback");
    form->addRow(lblFeedback);
    edtPosFeedback = AddEdit(form, page, "edtPosFeedback", QStringLiteral("Positive Feedback"), true);
    edtNegFeedback = AddEdit(form, page, "edtNegFeedback", QStringLiteral("Negative Feedback"), true);
    edtStatsSubject = AddEdit(form, page, "edtStatsSubject", QStringLiteral("Subject"), true);
    chkStatsSubject = Named(new QCheckBox(QStringLiteral("Show"), page), "chkStatsSubject");
    form->addRow(QString(), chkStatsSubject);
    edtStatsFilter = AddEdit(form, page, "edtStatsFilter", QStringLiteral("Filter"), true);
    chkStatsFilter = Named(new QCheckBox(QStringLiteral("Show"), page), "chkStatsFilter");
    form->addRow(QString(), chkStatsFilter);
    return page;
}

QWidget *TfrmOptions::BuildFields()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    edtCorrect = AddEdit(form, page, "edtCorrect", QStringLiteral("Correct Response"), true);
    edtSubject = AddEdit(form, page, "edtSubject", QStringLiteral("Subject"), true);
    edtSkill = AddEdit(form, page, "edtSkill", QStringLiteral("Skill"), true);
    edtEquipment = AddEdit(form, page, "edtEquipment", QStringLiteral("Equipment"), true, &lblEquipment);
    edtPersonnel = AddEdit(form, page, "edtPersonnel", QStringLiteral("Personnel"), true, &lblPersonnel);
    edtSynopsis = AddEdit(form, page, "edtSynopsis", QStringLiteral("Synopsis"), true);
    edtCrossRef = AddEdit(form, page, "edtCrossRef", QStringLiteral("Cross Reference"), true);
    edtPassMark = AddEdit(form, page, "edtPassMark", QStringLiteral("Pass Mark"), true);
    edtCCTScore = AddEdit(form, page, "edtCCTScore", QStringLiteral("CCT Score"), true);
    return page;
}

QWidget *TfrmOptions::BuildObjectives()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    edtObjDomain = AddEdit(form, page, "edtObjDomain", QStringLiteral("Domain"), true);
    edtObjCourse = AddEdit(form, page, "edtObjCourse", QStringLiteral("Course"), true);
    edtObjSkill = AddEdit(form, page, "edtObjSkill", QStringLiteral("Skill"), true);
    edtObjSubject = AddEdit(form, page, "edtObjSubject", QStringLiteral("Subject"), true);
    edtObjObjective = AddEdit(form, page, "edtObjObjective", QStringLiteral("Objective"), true);
    // The Skill and Subject labels are one setting shown on two pages.
    connect(edtSkill, &QLineEdit::textEdited, edtObjSkill, &QLineEdit::setText);
    connect(edtObjSkill, &QLineEdit::textEdited, edtSkill, &QLineEdit::setText);
    connect(edtSubject, &QLineEdit::textEdited, edtObjSubject, &QLineEdit::setText);
    return page;
}

QWidget *TfrmOptions::BuildReview()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Show This Field"), page), 0, 0);
    struct {
        QCheckBox **check;
        QLineEdit **edit;
        const char *checkName, *editName, *caption;
    } rows[] = {
        {&chkWriterCode, &edtWriterCode, "chkWriterCode", "edtWriterCode", "Writer Code"},
        {&chkAccessNo, &edtAccessNo, "chkAccessNo", "edtAccessNo", "Access Number"},
        {&chkStage2Ref, &edtStage2Ref, "chkStage2Ref", "edtStage2Ref", "Stage 2 Reference"},
        {&chkProofReadingQA, &edtProofReadingQA, "chkProofReadingQA", "edtProofReadingQA",
         "Proof Reading Quality Assurance"},
        {&chkSyllabusQA, &edtSyllabusQA, "chkSyllabusQA", "edtSyllabusQA", "Syllabus/Objective Quality Assurance"},
        {&chkStructuralQA, &edtStructuralQA, "chkStructuralQA", "edtStructuralQA",
         "Legal/Structural Quality Assurance"}};
    int row = 1;
    for (auto &r : rows) {
        *r.check = Named(new QCheckBox(QString::fromLatin1(r.caption), page), r.checkName);
        QFont f = (*r.check)->font();
        f.setBold(true);
        (*r.check)->setFont(f);
        *r.edit = Named(new QLineEdit(page), r.editName);
        grid->addWidget(*r.check, row, 0);
        grid->addWidget(*r.edit, row, 1);
        ++row;
    }
    grid->setRowStretch(row, 1);
    return page;
}

QWidget *TfrmOptions::BuildStatistics()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    for (int tag : {1, 2}) {
        auto *column = new QVBoxLayout;
        auto *label = new QLabel(page);
        auto *grid = new QTableWidget(page);
        if (tag == 1) {
            lblFacility = Named(label, "lblFacility");
            sgdFacility = Named(grid, "sgdFacility");
            grid->setColumnCount(3);
            grid->setHorizontalHeaderLabels(
                {QStringLiteral("Description"), QStringLiteral("Upper Bound"), QStringLiteral("Colour")});
            grid->setColumnWidth(0, 100);
            grid->setColumnWidth(1, 100);
            grid->setColumnWidth(2, 50);
        } else {
            lblDiscrim = Named(label, "lblDiscrim");
            sgdDiscrim = Named(grid, "sgdDiscrim");
            grid->setColumnCount(2);
            grid->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Upper Bound")});
        }
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
        column->addWidget(label);
        column->addWidget(grid, 1);
        auto *buttons = new QHBoxLayout;
        const QString suffix = tag == 1 ? QStringLiteral("Facility") : QStringLiteral("Discrim");
        for (const char *kind : {"Insert", "Delete", "Append"}) {
            auto *button = new QPushButton(QString::fromLatin1(kind), page);
            button->setObjectName(QStringLiteral("btn%1%2").arg(QString::fromLatin1(kind), suffix));
            button->setProperty("Tag", tag);
            buttons->addWidget(button);
            const QString k = QString::fromLatin1(kind);
            connect(button, &QPushButton::clicked, this, [this, button, k] {
                const int t = button->property("Tag").toInt();
                if (k == QLatin1String("Insert"))
                    BandInsert(t);
                else if (k == QLatin1String("Delete"))
                    BandDelete(t);
                else
                    BandAppend(t);
            });
        }
        column->addLayout(buttons);
        layout->addLayout(column);
    }
    connect(sgdFacility, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 2)
            ChooseBandColour(row);
    });
    return page;
}

QWidget *TfrmOptions::BuildExport()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *folder = new QHBoxLayout;
    auto *folderLabel = new QLabel(QStringLiteral("Default Folder for Export Files"), page);
    QFont bold = folderLabel->font();
    bold.setBold(true);
    folderLabel->setFont(bold);
    folder->addWidget(folderLabel);
    edtExportFolder = Named(new QLineEdit(page), "edtExportFolder");
    folder->addWidget(edtExportFolder);
    auto *browse = AddButton(folder, page, "btnExportFolder", QStringLiteral("Browse"));
    layout->addLayout(folder);
    connect(browse, &QPushButton::clicked, this,
            [this] { BrowseFolder(edtExportFolder, QStringLiteral("Default Export File Folder")); });

    grpSubTests = Named(new QGroupBox(QStringLiteral("Sub-tests and Feedback"), page), "grpSubTests");
    auto *sub = new QFormLayout(grpSubTests);
    cbxSubTests = Named(new QComboBox(grpSubTests), "cbxSubTests");
    sub->addRow(QStringLiteral("Sub-tests are"), cbxSubTests);
    lblCatLevel = Named(new QLabel(grpSubTests), "lblCatLevel");
    edtCatLevel = Named(new QLineEdit(grpSubTests), "edtCatLevel");
    edtCatLevel->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edtCatLevel));
    sub->addRow(lblCatLevel, edtCatLevel);
    cbxFeedback = Named(new QComboBox(grpSubTests), "cbxFeedback");
    sub->addRow(QStringLiteral("Feedback is"), cbxFeedback);
    rgpFeedback = RadioGroup(grpSubTests, "rgpFeedback", QStringLiteral("Feedback Text Style"),
                             {QStringLiteral("Plain Text"), QStringLiteral("Rich Text")});
    sub->addRow(rgpFeedback);
    layout->addWidget(grpSubTests);
    connect(cbxSubTests, &QComboBox::currentIndexChanged, this, [this] { UpdateExportEnabling(); });
    connect(cbxFeedback, &QComboBox::currentIndexChanged, this, [this] { UpdateExportEnabling(); });

    grpQTIExport = Named(new QGroupBox(QStringLiteral("When exporting to QTI XML"), page), "grpQTIExport");
    auto *qti = new QVBoxLayout(grpQTIExport);
    auto *lang = new QFormLayout;
    cbxLanguage = Named(new QComboBox(grpQTIExport), "cbxLanguage");
    cbxLanguage->addItems({QStringLiteral("English"), QStringLiteral("Deutsch"), QString::fromUtf8("Español"),
                           QString::fromUtf8("Français"), QStringLiteral("Italiano"), QString::fromUtf8("Português")});
    lang->addRow(QStringLiteral("Default Language"), cbxLanguage);
    qti->addLayout(lang);
    rgpTextStyle = RadioGroup(grpQTIExport, "rgpTextStyle", QStringLiteral("Text Format"),
                              {QStringLiteral("Plain Text"), QStringLiteral("RTF"), QStringLiteral("HTML")});
    rgpImageStyle = RadioGroup(grpQTIExport, "rgpImageStyle", QStringLiteral("Image Format"),
                               {QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("GIF")});
    // Side by side, so that the page's groups keep their height at the dialog's usual size.
    auto *formats = new QHBoxLayout;
    formats->addWidget(rgpTextStyle);
    formats->addWidget(rgpImageStyle);
    qti->addLayout(formats);
    auto *xml = Named(new QGroupBox(QStringLiteral("XML Options"), grpQTIExport), "grpXMLOptions");
    auto *xmlLayout = new QVBoxLayout(xml);
    cbExportNamespaces = AddCheck(xmlLayout, xml, "cbExportNamespaces", QStringLiteral("Export QTI Namespaces"));
    cbExportNamespaces->setProperty("Tag", 1);
    cbExportManifest = AddCheck(xmlLayout, xml, "cbExportManifest", QStringLiteral("Export Manifest"));
    cbExportManifest->setProperty("Tag", 2);
    xmlLayout->addStretch();
    formats->addWidget(xml);
    layout->addWidget(grpQTIExport);
    layout->addStretch();
    return page;
}

QWidget *TfrmOptions::BuildImport()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *options = Named(new QGroupBox(QStringLiteral("Import options"), page), "grpImportOptions");
    auto *opt = new QVBoxLayout(options);
    auto *folder = new QHBoxLayout;
    auto *folderLabel = new QLabel(QStringLiteral("Default Folder for Import Files"), options);
    QFont bold = folderLabel->font();
    bold.setBold(true);
    folderLabel->setFont(bold);
    folder->addWidget(folderLabel);
    edtImportFolder = Named(new QLineEdit(options), "edtImportFolder");
    folder->addWidget(edtImportFolder);
    auto *browse = AddButton(folder, options, "btnImportFolder", QStringLiteral("Browse"));
    opt->addLayout(folder);
    chkCopyFeedback = AddCheck(opt, options, "chkCopyFeedback", QString());
    layout->addWidget(options);
    connect(browse, &QPushButton::clicked, this,
            [this] { BrowseFolder(edtImportFolder, QStringLiteral("Default Import File Folder")); });

    auto *status = Named(new QGroupBox(QStringLiteral("Imported Status"), page), "grpImportedStatus");
    auto *st = new QVBoxLayout(status);
    chkQuestionStatus =
        AddCheck(st, status, "chkQuestionStatus", QStringLiteral("Check Question Status when importing Statistics"));
    pnlStatusRule = Named(new QWidget(status), "pnlStatusRule");
    auto *rule = new QGridLayout(pnlStatusRule);
    cbxLiveStatus = Named(new QComboBox(pnlStatusRule), "cbxLiveStatus");
    edtFacilityLow = Named(new QLineEdit(pnlStatusRule), "edtFacilityLow");
    edtFacilityHigh = Named(new QLineEdit(pnlStatusRule), "edtFacilityHigh");
    edtPointBiser = Named(new QLineEdit(pnlStatusRule), "edtPointBiser");
    cbxReviewStatus = Named(new QComboBox(pnlStatusRule), "cbxReviewStatus");
    for (QLineEdit *e : {edtFacilityLow, edtFacilityHigh, edtPointBiser})
        AcceptUnsignedDecimal(e);
    rule->addWidget(new QLabel(QStringLiteral("Change Question Status to "), pnlStatusRule), 0, 0);
    rule->addWidget(cbxLiveStatus, 0, 1);
    rule->addWidget(new QLabel(QStringLiteral("if Mean Facility between"), pnlStatusRule), 0, 2);
    rule->addWidget(edtFacilityLow, 0, 3);
    rule->addWidget(new QLabel(QStringLiteral("and"), pnlStatusRule), 0, 4);
    rule->addWidget(edtFacilityHigh, 0, 5);
    rule->addWidget(new QLabel(QStringLiteral("and Point Biserial greater than"), pnlStatusRule), 1, 0);
    rule->addWidget(edtPointBiser, 1, 1);
    rule->addWidget(new QLabel(QStringLiteral("Otherwise change Question Status to "), pnlStatusRule), 2, 0);
    rule->addWidget(cbxReviewStatus, 2, 1);
    st->addWidget(pnlStatusRule);
    layout->addWidget(status);
    connect(chkQuestionStatus, &QCheckBox::toggled, this, [this](bool on) { EnableControls(pnlStatusRule, on); });

    auto *qti = Named(new QGroupBox(QStringLiteral("QTI Options"), page), "grpQTIImport");
    auto *q = new QVBoxLayout(qti);
    struct {
        QCheckBox **box;
        const char *name, *caption;
        int tag;
    } boxes[] = {{&cbMergeTitle, "cbMergeTitle", "Add title to contents", 1},
                 {&cbPrefixQuestionIdent, "cbPrefixQuestionIdent", "Prefix title with identifier", 2},
                 {&cbUnescapeHTML, "cbUnescapeHTML", "Strip HTML tags from plain texts", 4},
                 {&cbVarEqualValue, "cbVarEqualValue", "Reference QTI labels by text", 8},
                 {&cbVarEqualsLetter, "cbVarEqualsLetter", "Reference QTI labels by letter", 16},
                 {&cbImportUsers, "cbImportUsers", "Create new users based on VCard entries from manifest", 32},
                 {&cbStripHTML, "cbStripHTML", "Remove HTML formatting", 64}};
    for (auto &b : boxes) {
        *b.box = AddCheck(q, qti, b.name, QString::fromLatin1(b.caption));
        (*b.box)->setProperty("Tag", b.tag);
    }
    layout->addWidget(qti);
    layout->addStretch();
    return page;
}

QWidget *TfrmOptions::BuildStatus()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    lblStatus = Named(new QLabel(page), "lblStatus");
    left->addWidget(lblStatus);
    sgdStatus = Named(new QTableWidget(page), "sgdStatus");
    sgdStatus->setColumnCount(1);
    sgdStatus->setColumnWidth(0, 245);
    sgdStatus->horizontalHeader()->setStretchLastSection(true);
    sgdStatus->horizontalHeader()->hide();
    sgdStatus->verticalHeader()->hide();
    sgdStatus->setEditTriggers(QAbstractItemView::AllEditTriggers);
    left->addWidget(sgdStatus, 1);
    auto *buttons = new QHBoxLayout;
    btnStatusInsert = AddButton(buttons, page, "btnStatusInsert", QStringLiteral("Insert"));
    btnStatusAppend = AddButton(buttons, page, "btnStatusAppend", QStringLiteral("Append"));
    btnStatusDelete = AddButton(buttons, page, "btnStatusDelete", QStringLiteral("Delete"));
    btnStatusApply = AddButton(buttons, page, "btnStatusApply", QStringLiteral("Apply"));
    btnStatusApply->setEnabled(false);
    left->addLayout(buttons);
    layout->addLayout(left);

    auto *right = new QVBoxLayout;
    lblNewStatus = Named(new QLabel(page), "lblNewStatus");
    right->addWidget(lblNewStatus);
    cmbNewStatus = Named(new QComboBox(page), "cmbNewStatus");
    right->addWidget(cmbNewStatus);
    chkLock = AddCheck(right, page, "chkLock", QString());
    chkChangeStatus = AddCheck(right, page, "chkChangeStatus", QString());
    pnlLockStatus = Named(new QWidget(page), "pnlLockStatus");
    auto *lock = new QFormLayout(pnlLockStatus);
    // Labels above their lists: beside them the lists would be too narrow to read a status.
    lock->setRowWrapPolicy(QFormLayout::WrapAllRows);
    lock->setContentsMargins(0, 0, 0, 0);
    cbxLock = Named(new QComboBox(pnlLockStatus), "cbxLock");
    cbxUnlock = Named(new QComboBox(pnlLockStatus), "cbxUnlock");
    lock->addRow(QStringLiteral("Default Lock Status"), cbxLock);
    lock->addRow(QStringLiteral("Default Unlock Status"), cbxUnlock);
    right->addWidget(pnlLockStatus);
    lblTestQnStatus = Named(new QLabel(page), "lblTestQnStatus");
    right->addWidget(lblTestQnStatus);
    cbxTestQns = Named(new QComboBox(page), "cbxTestQns");
    right->addWidget(cbxTestQns);
    right->addStretch();
    layout->addLayout(right);

    connect(static_cast<QPushButton *>(btnStatusInsert), &QPushButton::clicked, this, [this] { StatusInsert(false); });
    connect(static_cast<QPushButton *>(btnStatusAppend), &QPushButton::clicked, this, [this] { StatusInsert(true); });
    connect(static_cast<QPushButton *>(btnStatusDelete), &QPushButton::clicked, this, [this] { StatusDelete(); });
    connect(static_cast<QPushButton *>(btnStatusApply), &QPushButton::clicked, this, [this] { StatusApply(); });
    connect(sgdStatus, &QTableWidget::cellChanged, this, [this] { btnStatusApply->setEnabled(true); });
    connect(sgdStatus, &QTableWidget::currentCellChanged, this, [this] { UpdateStatusButtons(); });
    connect(chkChangeStatus, &QCheckBox::clicked, this,
            [this](bool checked) { EnableControls(pnlLockStatus, checked && !fStatuses.Names().isEmpty()); });
    return page;
}

QWidget *TfrmOptions::BuildFlags()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lblShowFlags = Named(new QLabel(QStringLiteral("Show"), page), "lblShow");
    layout->addWidget(lblShowFlags);
    pnlFlags = Named(new QWidget(page), "pnlFlags");
    pnlFlags->setMinimumHeight(40);
    layout->addWidget(pnlFlags, 1);
    auto *add = AddButton(layout, page, "btnAddFlag", QStringLiteral("Add"));
    connect(add, &QPushButton::clicked, this, [this] { AddFlag(); });
    return page;
}

// --- navigation ---------------------------------------------------------------------------------------------

QWidget *TfrmOptions::ActivePage() const
{
    return pgcMain->currentWidget();
}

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

void TfrmOptions::SetActivePageIndex(int index)
{
    if (!fChangeTab)
        return;
    QTreeWidgetItem *root = tvOptions->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->data(0, Qt::UserRole).toInt() == index) {
            tvOptions->setCurrentItem(root->child(i));
            pgcMain->setCurrentIndex(index);
            return;
        }
    }
}

void TfrmOptions::SetChangeTab(bool value)
{
    fChangeTab = value;
    tvOptions->setVisible(value);
}

QString TfrmOptions::GetHelpSubContext(QWidget *) const
{
    return ActivePage() ? ActivePage()->objectName() : QString();
}

void TfrmOptions::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    if (!event->spontaneous())
        FillPages();
}

// --- filling ------------------------------------------------------------------------------------------------

void TfrmOptions::ShowFontBox(QLineEdit *box, const TFont &font)
{
    box->setText(QStringLiteral("%1pt %2").arg(font.Size).arg(font.Name));
    box->setFont(QFont(font.Name, font.Size));
}

void TfrmOptions::FillPages()
{
    TDefaults &d = *Defaults;
    if (!tvOptions->currentItem())
        SetActivePageIndex(0);
    if (!d.LastBank.isEmpty() && fCurrentBank) {
        if (fCurrentBank->LoadConfiguration)
            fCurrentBank->LoadConfiguration();
        lblCurrentBank->setText(lblCurrentBank->toolTip() + QStringLiteral(" (") + fCurrentBank->Name +
                                QStringLiteral(")"));
    }
    const bool osce = fCurrentBank && fCurrentBank->DefaultStyle == qsOSCE;
    FillBoundBoxes(*this, d);

    // Appearance
    fFont = d.Font;
    fQuestionFont = d.QuestionFont;
    fItemFont = d.ItemFont;
    ShowFontBox(edtFont, fFont);
    ShowFontBox(edtQuestionFont, fQuestionFont);
    ShowFontBox(edtItemFont, fItemFont);
    lblQuestionFont->setText(d.QuestLabel + QStringLiteral(" Number"));
    lblItemFont->setText(d.ItemLabel + QStringLiteral(" Number"));
    chkUseWord->setEnabled(d.CanUseWord);
    chkTestQns->setText(QStringLiteral("Show ") + d.TestQnLabel + QLatin1Char(' ') + d.QuestLabel + QLatin1Char('s'));
    chkTestQns->setChecked(d.ShowTestQns());
    chkShowSubTests->setText(QStringLiteral("Show sub-tests with ") + d.ExamLabel);

    // Behaviour
    lblCategoryList->setText(d.CategoryLabel + QStringLiteral(" List"));
    chkCategorySort->setText(QStringLiteral("Sort ") + d.CategoryLabel +
                             QStringLiteral(" List in Alphabetical Order (original order is lost)"));
    QuestionTitleFromQuestionTextCheckBox->setText(QStringLiteral("Copy First Line of ") + d.QuestLabel +
                                                   QStringLiteral(" Text to ") + d.QuestLabel +
                                                   QStringLiteral(" Title"));
    chkQuestionText->setText(QStringLiteral("Validate ") + d.QuestLabel + QStringLiteral(" and ") + d.ItemLabel +
                             QStringLiteral(" Text"));
    cbIgnoreEmptyText->setText(QStringLiteral("Do not warn of empty ") + d.QuestLabel + QStringLiteral(" Header"));
    chkFeedback->setText(QStringLiteral("Show ") + d.QuestionLabel + QStringLiteral(" and ") + d.ItemLabel +
                         QStringLiteral(" Feedback Text"));
    chkItemKeywords->setText(QStringLiteral("Show ") + d.ItemLabel + QLatin1Char(' ') + d.CategoryLabel +
                             QStringLiteral(" and Keywords"));
    cbDeletedVisible->setText(QStringLiteral("Show Deleted ") + d.BankLabel + QStringLiteral("s/") + d.QuestionLabel +
                              QStringLiteral("s/") + d.ExamLabel + QLatin1Char('s'));
    cbDeletedVisible->setChecked(d.DeletedVisible());
    cbDeletedVisible->setVisible(d.UserLevel == ulAdministrator);
    chkLists->setText(d.SkillLabel + QStringLiteral(" and ") + d.SubjectLabel +
                      QStringLiteral(" boxes are drop-down lists"));
    chkLists->setVisible(!d.ObjectivesTable);
    lblShowOmitted->setText(d.QuestionLabel + QLatin1Char('s'));
    chkShowOmitted->setText(QStringLiteral("Show Omitted ") + d.QuestionLabel + QLatin1Char('s'));
    lblShowOmitted->setVisible(!d.OmitLabel.isEmpty());
    chkShowOmitted->setVisible(!d.OmitLabel.isEmpty());

    // Database
    chkLogon->setChecked(fLogon);
    chkLogon->setEnabled(!d.ForceLogon || (fCurrentUser && fCurrentUser->Privileges().CanEditUser));
    chkAudit->setChecked(fAudit);
    EnableControls(pnlAudit, fCurrentUser && fCurrentUser->UserLevel() == ulAdministrator);
    chkCompress->setChecked(d.CompressAction != 0);
    cbxCompressAction->setCurrentIndex(d.CompressAction > 0 ? d.CompressAction - 1 : 0);
    speCompressSize->SetValue(d.CompressSize / 1024.0);
    EnableControls(pnlCompress, chkCompress->isChecked());

    // Objects
    if (fCurrentBank) {
        lblStation->setText(osce ? QStringLiteral("OSCE Station") : QStringLiteral("Options"));
        edtStation->setText(osce ? d.StationLabel : d.OptionLabel);
    }

    // Description
    lblDescription->setText(d.QuestionLabel + QStringLiteral(" Descriptions:"));
    lMarkerQuestion->setText(d.QuestionLabel);
    lblFeedback->setText(d.QuestionLabel + QStringLiteral(" Feedback:"));

    // Fields
    for (QWidget *w : {static_cast<QWidget *>(edtEquipment), static_cast<QWidget *>(edtPersonnel),
                       static_cast<QWidget *>(lblEquipment), static_cast<QWidget *>(lblPersonnel)})
        w->setVisible(osce);

    // Objectives

    // Review

    // Statistics
    lblFacility->setText(d.GetCellValueName(d.OverviewCellValue));
    lblDiscrim->setText(QStringLiteral("Point-Biserial"));
    FillBandGrid(sgdFacility, BandRowsOf(d.FacilityDescList()));
    FillBandGrid(sgdDiscrim, BandRowsOf(d.DiscrimDescList()));

    // Export
    edtExportFolder->setText(d.ExportFolder());
    cbxSubTests->blockSignals(true);
    cbxSubTests->clear();
    cbxSubTests->addItems(
        {QStringLiteral("(not used)"), d.CategoryLabel, d.CourseLabel, d.SkillLabel, d.SubjectLabel, d.ObjectiveLabel});
    cbxSubTests->setCurrentIndex(int(SubTestFieldValues().indexOf(d.SubTestField)));
    cbxSubTests->blockSignals(false);
    lblCatLevel->setText(d.CategoryLabel + QStringLiteral(" Level"));
    edtCatLevel->setText(QString::number(d.SubTestLevel));
    cbxFeedback->blockSignals(true);
    cbxFeedback->clear();
    cbxFeedback->addItems({QStringLiteral("(not used)"), d.PosFeedbackLabel, d.NegFeedbacklabel, d.CourseLabel,
                           d.SkillLabel, d.SubjectLabel, d.ObjectiveLabel});
    cbxFeedback->setCurrentIndex(int(FeedbackFieldValues().indexOf(d.FeedbackField)));
    cbxFeedback->blockSignals(false);
    SetRadioIndex(rgpFeedback, d.FeedbackTextStyle == tsRTF ? 1 : 0);
    EnableControls(grpQTIExport, !fConfigureSubtests);
    cbxLanguage->setCurrentIndex(d.ExportLanguage);
    SetRadioIndex(rgpTextStyle, d.ExportTextStyle);
    SetRadioIndex(rgpImageStyle, d.ExportImageStyle);
    for (QCheckBox *box : {cbExportNamespaces, cbExportManifest})
        box->setChecked((d.QTIExportOptions & box->property("Tag").toInt()) != 0);
    UpdateExportEnabling();

    // Import
    edtImportFolder->setText(d.ImportFolder());
    chkCopyFeedback->setText(QStringLiteral("Copy Feedback from previous ") + d.ItemLabel +
                             QStringLiteral(" if blank"));
    EnableControls(pnlStatusRule, d.CheckStatus);
    edtFacilityLow->setText(FloatBoxText(d.LiveFacilityLow));
    edtFacilityHigh->setText(FloatBoxText(d.LiveFacilityHigh));
    edtPointBiser->setText(FloatBoxText(d.LiveBiserial));
    for (QCheckBox *box : {cbMergeTitle, cbPrefixQuestionIdent, cbUnescapeHTML, cbVarEqualValue, cbVarEqualsLetter,
                           cbImportUsers, cbStripHTML})
        box->setChecked((d.QTIImportOptions & box->property("Tag").toInt()) != 0);

    // Status
    lblStatus->setText(d.QuestionLabel + QStringLiteral(" Status"));
    fStatuses.Load(d);
    FillStatusGrid();
    lblNewStatus->setText(QStringLiteral("Default New ") + d.QuestionLabel + QStringLiteral(" Status"));
    chkLock->setText(QStringLiteral("Lock ") + d.QuestionLabel + QStringLiteral(" when Locking ") + d.ExamLabel);
    chkChangeStatus->setText(QStringLiteral("Change ") + d.QuestionLabel + QStringLiteral(" Status when Locking ") +
                             d.ExamLabel);
    lblTestQnStatus->setText(d.TestQnLabel + QLatin1Char(' ') + d.QuestionLabel + QStringLiteral("s have Status"));
    EnableControls(pnlLockStatus, d.ChangeStatus && d.QuestionStatus.Count() > 0);
    if (d.QuestionStatus.Count() > 0)
        FillStatusCombos();
    UpdateStatusButtons();

    // Flags
    for (QWidget *w : pnlFlags->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    fFlagCount = 0;
    lblShowFlags->setVisible(d.Flags.Count() > 0);
    const std::vector<TFlagRow> flags = FlagRowsOf(d);
    for (int i = 0; i < int(flags.size()); ++i)
        AddFlagRow(i, flags[size_t(i)].Description, flags[size_t(i)].Visible);
}

void TfrmOptions::UpdateExportEnabling()
{
    const bool group = grpSubTests->isEnabled();
    const bool category = cbxSubTests->currentIndex() == 1;
    edtCatLevel->setEnabled(group && category);
    lblCatLevel->setEnabled(group && category);
    const int feedback = cbxFeedback->currentIndex();
    EnableControls(rgpFeedback, group && (feedback == 1 || feedback == 2));
}

// --- bands --------------------------------------------------------------------------------------------------

void TfrmOptions::FillBandGrid(QTableWidget *grid, const std::vector<TBandRow> &rows)
{
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].Description));
        grid->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].Upper));
    }
    if (grid == sgdFacility) {
        fCellColours.clear();
        for (const TBandRow &row : rows)
            fCellColours.push_back(row.Colour);
        for (int r = 0; r < int(rows.size()); ++r) {
            auto *cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled);
            cell->setBackground(fCellColours[size_t(r)]);
            grid->setItem(r, 2, cell);
        }
    }
}

QColor TfrmOptions::RowColour(int row) const
{
    return row >= 0 && row < int(fCellColours.size()) ? fCellColours[size_t(row)] : QColor(Qt::black);
}

std::vector<TBandRow> TfrmOptions::BandGridRows(QTableWidget *grid) const
{
    std::vector<TBandRow> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        TBandRow row;
        row.Description = grid->item(r, 0) ? grid->item(r, 0)->text() : QString();
        row.Upper = grid->item(r, 1) ? grid->item(r, 1)->text() : QString();
        if (grid == sgdFacility)
            row.Colour = RowColour(r);
        rows.push_back(row);
    }
    return rows;
}

void TfrmOptions::BandInsert(int tag)
{
    QTableWidget *grid = BandGrid(tag);
    std::vector<TBandRow> rows = BandGridRows(grid);
    const int at = std::clamp(grid->currentRow(), 0, int(rows.size()));
    rows.insert(rows.begin() + at, TBandRow{});
    FillBandGrid(grid, rows);
    grid->setCurrentCell(at, 0);
}

void TfrmOptions::BandAppend(int tag)
{
    QTableWidget *grid = BandGrid(tag);
    std::vector<TBandRow> rows = BandGridRows(grid);
    rows.push_back(TBandRow{});
    FillBandGrid(grid, rows);
}

void TfrmOptions::BandDelete(int tag)
{
    QTableWidget *grid = BandGrid(tag);
    std::vector<TBandRow> rows = BandGridRows(grid);
    const int at = std::max(0, grid->currentRow());
    if (rows.size() < 2) {
        // The last band is only reset.
        rows.assign(1, TBandRow{QString(), tag == 1 ? QStringLiteral("100") : QStringLiteral("1"), Qt::white});
    } else if (at < int(rows.size())) {
        rows.erase(rows.begin() + at);
    }
    FillBandGrid(grid, rows);
}

void TfrmOptions::ChooseBandColour(int row)
{
    sgdFacility->setCurrentCell(row, 0);
    TfrmChooseColour chooser(this);
    const QRect cell = sgdFacility->visualRect(sgdFacility->model()->index(row, 2));
    chooser.move(sgdFacility->viewport()->mapToGlobal(cell.topRight()));
    if (DialogService().ExecDialog(chooser) != mrOK)
        return;
    if (row >= 0 && row < int(fCellColours.size())) {
        fCellColours[size_t(row)] = TColorToQColor(chooser.Colour());
        if (QTableWidgetItem *item = sgdFacility->item(row, 2))
            item->setBackground(fCellColours[size_t(row)]);
    }
}

// --- statuses -----------------------------------------------------------------------------------------------

void TfrmOptions::FillStatusGrid()
{
    sgdStatus->blockSignals(true);
    sgdStatus->setRowCount(int(fStatuses.Rows().size()));
    for (int r = 0; r < int(fStatuses.Rows().size()); ++r)
        sgdStatus->setItem(r, 0, new QTableWidgetItem(fStatuses.Rows()[size_t(r)].Text));
    sgdStatus->blockSignals(false);
}

void TfrmOptions::ReadStatusGrid()
{
    for (int r = 0; r < sgdStatus->rowCount() && r < int(fStatuses.Rows().size()); ++r)
        fStatuses.Rows()[size_t(r)].Text = sgdStatus->item(r, 0) ? sgdStatus->item(r, 0)->text() : QString();
}

void TfrmOptions::UpdateStatusButtons()
{
    ReadStatusGrid();
    btnStatusDelete->setEnabled(fStatuses.CanDelete());
    btnStatusInsert->setEnabled(fStatuses.CanInsert(sgdStatus->currentRow()));
}

void TfrmOptions::StatusInsert(bool append)
{
    ReadStatusGrid();
    const int row = append ? fStatuses.Append() : fStatuses.Insert(std::max(0, sgdStatus->currentRow()));
    FillStatusGrid();
    sgdStatus->setCurrentCell(row, 0);
    sgdStatus->setFocus();
    btnStatusApply->setEnabled(true);
    UpdateStatusButtons();
}

void TfrmOptions::StatusDelete()
{
    ReadStatusGrid();
    const int row = sgdStatus->currentRow() < 0 ? 0 : sgdStatus->currentRow();
    if (row >= int(fStatuses.Rows().size()))
        return;
    const TDefaults &d = *Defaults;
    bool allowed = true;
    if (MessageDlg(QStringLiteral("Do you want to check for any ") + d.QuestionLabel +
                       QStringLiteral("s with this status?"),
                   mtInformation, 0, mbYes | mbNo) == mrYes) {
        // A row without a status has no number any question could carry.
        const auto &status = fStatuses.Rows()[size_t(row)].Status;
        if (status && MainConnection().isOpen()) {
            const int count = CountQuestionsWithStatus(MainConnection(), status->sNumber);
            if (count > 0)
                allowed = MessageDlg(QStringLiteral("There are ") + QString::number(count) + QLatin1Char(' ') +
                                         d.QuestionLabel + QStringLiteral("s with this status.") +
                                         QStringLiteral("\r\n") + QStringLiteral("Delete the Status?"),
                                     mtConfirmation, 0, mbYes | mbNo) == mrYes;
        }
    }
    if (allowed) {
        fStatuses.Delete(row);
        FillStatusGrid();
        sgdStatus->setFocus();
        btnStatusApply->setEnabled(true);
    }
    UpdateStatusButtons();
}

void TfrmOptions::FillStatusCombos()
{
    const QStringList names = fStatuses.Names().isEmpty() ? Defaults->StatusNames() : fStatuses.Names();
    const TDefaults &d = *Defaults;
    struct {
        QComboBox *combo;
        QString selected;
    } combos[] = {{cbxLock, d.LockStatus},           {cbxUnlock, d.UnlockStatus},
                  {cbxTestQns, d.TestQnStatus},      {cbxLiveStatus, d.LiveStatus},
                  {cbxReviewStatus, d.ReviewStatus}, {cmbNewStatus, d.NewQuestionStatus}};
    for (auto &c : combos) {
        const QString current = c.combo->count() > 0 ? c.combo->currentText() : c.selected;
        c.combo->clear();
        c.combo->addItems(names);
        SelectText(c.combo, current);
    }
    if (cmbNewStatus->count() > 0) {
        const QString current = cmbNewStatus->currentText();
        cmbNewStatus->insertItem(0, QString());
        SelectText(cmbNewStatus, current);
    }
}

void TfrmOptions::StatusApply()
{
    ReadStatusGrid();
    // Apply writes the statuses only into the dialog's own lists; OK hands them to the settings.
    FillStatusCombos();
    btnStatusApply->setEnabled(false);
}

// --- flags --------------------------------------------------------------------------------------------------

void TfrmOptions::AddFlagRow(int index, const QString &text, bool checked)
{
    auto *check = new QCheckBox(text, pnlFlags);
    check->setObjectName(QStringLiteral("chkFlag%1").arg(index));
    check->setGeometry(20, 40 * index + 20, 200, 24);
    check->setProperty("Tag", index + 1);
    check->setChecked(checked);
    check->show();
    auto *edit = new QLineEdit(text, pnlFlags);
    edit->setObjectName(QStringLiteral("edtFlag%1").arg(index));
    edit->setGeometry(240, 40 * index + 16, 250, 24);
    edit->setProperty("Tag", index + 1);
    edit->show();
    pnlFlags->setMinimumHeight(std::max(pnlFlags->minimumHeight(), 40 * index + 20 + 40));
    ++fFlagCount;
}

void TfrmOptions::AddFlag()
{
    QString name;
    TInputRequest request;
    request.Caption = QStringLiteral("New Flag");
    request.Prompt = QStringLiteral("Flag Name");
    request.Owner = this;
    if (!DialogService().InputQuery(request, name))
        return;
    if (!IsValidFlagName(name)) {
        TMessageRequest warning;
        warning.Text = FlagCommaMessage();
        warning.Type = mtWarning;
        warning.Title = QStringLiteral("Add Flag");
        warning.HelpContext = GetHelpContext(nullptr);
        warning.Owner = this;
        DialogService().MessageDlg(warning);
        return;
    }
    AddFlagRow(fFlagCount, name, true);
    lblShowFlags->setVisible(true);
}

std::vector<TFlagRow> TfrmOptions::FlagRows() const
{
    std::vector<TFlagRow> rows;
    for (int n = 1; n <= fFlagCount; ++n) {
        TFlagRow row;
        for (QObject *child : pnlFlags->children()) {
            if (child->property("Tag").toInt() != n)
                continue;
            if (auto *check = qobject_cast<QCheckBox *>(child))
                row.Visible = check->isChecked();
            else if (auto *edit = qobject_cast<QLineEdit *>(child))
                row.Description = edit->text();
        }
        rows.push_back(row);
    }
    return rows;
}

// --- fonts, folders, connection ------------------------------------------------------------------------------

void TfrmOptions::ChooseFont(QLineEdit *box)
{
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
    if (answer.Accepted && !answer.Files.isEmpty()) {
        QString folder = answer.Files.first();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        box->setText(folder);
    }
}

void TfrmOptions::SelectDatabase()
{
    fBrowsePressed = true;
    fOriginalUDL = LocateUdlHook ? LocateUdlHook() : QString();
    if (fOriginalUDL.isEmpty())
        return;
    const QFileInfo info(fOriginalUDL);
    fModifiedUDL = info.dir().filePath(info.completeBaseName() + QStringLiteral("-changed.udl"));
    QFile::remove(fModifiedUDL);
    if (!QFile::copy(fOriginalUDL, fModifiedUDL))
        return;
    // The working copy may name a server and user: only its owner reads it.
    QFile::setPermissions(fModifiedUDL, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        if (EditUdlHook && EditUdlHook(fModifiedUDL, this))
            fUdlEdited = true;
    } catch (const std::exception &e) {
        ShowErrorDialog(QString::fromUtf8(e.what()), nullptr, 0);
    }
}

void TfrmOptions::RemoveWorkingCopy()
{
    if (!fModifiedUDL.isEmpty())
        QFile::remove(fModifiedUDL);
}

bool TfrmOptions::ApplyUDLChange()
{
    bool ok = false;
    if (fBrowsePressed && !fOriginalUDL.isEmpty() && QFileInfo::exists(fOriginalUDL) &&
        QFileInfo::exists(fModifiedUDL)) {
        const QString staging = fOriginalUDL + QStringLiteral(".new");
        QFile::remove(staging);
        ok = QFile::copy(fModifiedUDL, staging);
        if (ok) {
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
    if (result != mrOK)
        RemoveWorkingCopy();
    TfrmBaseDialog::done(result);
}

void TfrmOptions::ShowFailure(QWidget *page, QWidget *control, const QString &message, TMsgDlgButtons buttons)
{
    const bool change = fChangeTab;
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
    const TBandCheck facility = CheckBands(BandGridRows(sgdFacility), 0.0f, true);
    if (!facility.Ok) {
        sgdFacility->setCurrentCell(facility.FailingRow, 1);
        ShowFailure(tbsStatistics, sgdFacility, BandOrderMessage(), mbRetry);
        return false;
    }
    const TBandCheck discrim = CheckBands(BandGridRows(sgdDiscrim), -1.0f, false);
    if (!discrim.Ok) {
        sgdDiscrim->setCurrentCell(discrim.FailingRow, 1);
        ShowFailure(tbsStatistics, sgdDiscrim, BandOrderMessage(), mbRetry);
        return false;
    }
    const std::optional<int> catLevel = ParseCategoryLevel(edtCatLevel->text());
    if (!catLevel) {
        ShowFailure(tbsExport, edtCatLevel, d.CategoryLabel + QStringLiteral(" Level must be a whole number."), mbOK);
        return false;
    }
    const std::vector<TFlagRow> flags = FlagRows();
    for (int i = 0; i < int(flags.size()); ++i) {
        if (!IsValidFlagName(flags[size_t(i)].Description)) {
            ShowFailure(tbsFlags, pnlFlags->findChild<QLineEdit *>(QStringLiteral("edtFlag%1").arg(i)),
                        FlagCommaMessage(), mbOK);
            return false;
        }
    }
    ReadStatusGrid();

    fLogon = chkLogon->isChecked();
    fAudit = chkAudit->isChecked();
    // What the boxes change is decided against the values held before they are stored.
    fManifestsChanged = chkManifest->isChecked() != d.ShowManifests;
    const bool rebuildObjectives = fCurrentBank && ((chkLists->isChecked() && !d.DropDownLists) ||
                                                    (chkObjectives->isChecked() && !d.ObjectivesTable));
    StoreBoundBoxes(*this, d);

    // The database kind is fixed here, so only the data folder is set.
    d.DataDir = GetLocalAppDataFolder(false);
    const TPicturePolicy policy =
        PicturePolicyOf(chkCompress->isChecked(), cbxCompressAction->currentIndex(), speCompressSize->Value());
    d.CompressAction = policy.Mode;
    d.CompressSize = policy.SizeKB;
    d.ColumnTestQn->sVisible = chkTestQns->isChecked();
    if (fCurrentBank) {
        if (fCurrentBank->DefaultStyle == qsOSCE)
            d.StationLabel = edtStation->text();
        else if (fCurrentBank->DefaultStyle == qsExtended ||
                 (fCurrentBank->DefaultStyle == qsSingleCA && fCurrentBank->ContainsMultipleStyles))
            d.OptionLabel = edtStation->text();
    }
    d.Font = fFont;
    d.QuestionFont = fQuestionFont;
    d.ItemFont = fItemFont;
    if (d.UserLevel == ulAdministrator)
        d.SetDeletedVisible(cbDeletedVisible->isChecked());
    if (rebuildObjectives && fCurrentBank->BuildObjectiveList)
        fCurrentBank->BuildObjectiveList();
    ReplaceBands(d.FacilityDescList(), facility.Bands);
    ReplaceBands(d.DiscrimDescList(), discrim.Bands);
    d.SetExportFolder(edtExportFolder->text());
    if (cbxSubTests->currentIndex() >= 0)
        d.SubTestField = SubTestFieldValues().at(cbxSubTests->currentIndex());
    d.SubTestLevel = *catLevel;
    if (cbxFeedback->currentIndex() >= 0)
        d.FeedbackField = FeedbackFieldValues().at(cbxFeedback->currentIndex());
    d.FeedbackTextStyle = RadioIndex(rgpFeedback) == 1 ? tsRTF : tsPlain;
    d.ExportLanguage = TLanguage(std::max(0, cbxLanguage->currentIndex()));
    d.ExportTextStyle = TTextStyle(std::max(0, RadioIndex(rgpTextStyle)));
    d.ExportImageStyle = std::max(0, RadioIndex(rgpImageStyle));
    d.QTIExportOptions =
        OptionSetFromTags({{cbExportNamespaces->property("Tag").toInt(), cbExportNamespaces->isChecked()},
                           {cbExportManifest->property("Tag").toInt(), cbExportManifest->isChecked()}},
                          2);
    fStatuses.Save(d);
    d.LockStatus = cbxLock->currentText();
    d.UnlockStatus = cbxUnlock->currentText();
    d.TestQnStatus = cbxTestQns->currentText();
    d.NewQuestionStatus = cmbNewStatus->currentText();
    d.SetImportFolder(edtImportFolder->text());
    d.LiveStatus = cbxLiveStatus->currentText();
    d.ReviewStatus = cbxReviewStatus->currentText();
    d.LiveFacilityLow = FloatBoxValue(edtFacilityLow);
    d.LiveFacilityHigh = FloatBoxValue(edtFacilityHigh);
    d.LiveBiserial = FloatBoxValue(edtPointBiser);
    std::vector<std::pair<int, bool>> importTags;
    for (QCheckBox *box : {cbMergeTitle, cbPrefixQuestionIdent, cbUnescapeHTML, cbVarEqualValue, cbVarEqualsLetter,
                           cbImportUsers, cbStripHTML})
        importTags.emplace_back(box->property("Tag").toInt(), box->isChecked());
    d.QTIImportOptions = OptionSetFromTags(importTags, 64);
    StoreFlags(d, flags);
    return true;
}
