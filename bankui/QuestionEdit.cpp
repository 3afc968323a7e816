#include "bankui/QuestionEdit.h"

#include "data/Defaults.h"
#include "data/User.h"
#include "data/ovDataset.h"
#include "document/OvCustomRichEdit.h"
#include "document/rtf/RichTextFieldHelpers.h"
#include "model/Bank.h"
#include "model/Category.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "shell/UIHelpers.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

const char *const kTag = "Tag";
const QString kNotYet = QStringLiteral(" (not available yet)");

int TagOf(const QWidget *w)
{
    return w ? w->property(kTag).toInt() : -100;
}

QLabel *NewLabel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

template <typename W> W *Named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QLineEdit *NewEdit(const QString &name, QWidget *parent)
{
    return Named(new QLineEdit(parent), name);
}

QPlainTextEdit *NewMemo(const QString &name, QWidget *parent)
{
    auto *m = Named(new QPlainTextEdit(parent), name);
    m->setTabChangesFocus(true);
    return m;
}

QString Plural(const QString &label)
{
    return label.endsWith(QLatin1Char('s')) ? label : label + QLatin1Char('s');
}

QString ChangeLine(const QString &start, const QString &who, TDateTime when)
{
    QString text = start;
    if (!who.isEmpty())
        text += QStringLiteral(" by ") + QString(who)
                                             .replace(QStringLiteral("\r\n"), QStringLiteral(", "))
                                             .replace(QLatin1Char('\n'), QStringLiteral(", "));
    if (when != 0)
        text += QStringLiteral(" on ") + FormatDateTime(QStringLiteral("d mmm yyyy"), when);
    return text;
}

} // namespace

TfrmQuestionEdit::TfrmQuestionEdit(QWidget *owner) : TfrmBaseDialog(owner)
{
    setObjectName(QStringLiteral("frmQuestionEdit"));
    setSizeGripEnabled(true);
    resize(820, 640);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    BuildActions();
    root->addWidget(tbQuestion);

    MainPageControl = Named(new QTabWidget(this), QStringLiteral("MainPageControl"));
    MainPageControl->setUsesScrollButtons(true);
    root->addWidget(MainPageControl, 1);
    MainPageControl->addTab(BuildPropertiesPage(), QStringLiteral("Properties"));
    MainPageControl->addTab(BuildStylePage(), QStringLiteral("Style"));
    MainPageControl->addTab(BuildCommentsPage(), QStringLiteral("Comments"));
    MainPageControl->addTab(BuildLinksPage(), QStringLiteral("Links"));
    MainPageControl->addTab(BuildReviewPage(), QStringLiteral("Review"));
    MainPageControl->addTab(BuildFlagsPage(), QStringLiteral("Flags"));
    MainPageControl->addTab(BuildMaterialsPage(), QStringLiteral("Materials"));
    MainPageControl->addTab(BuildHistoryPage(), QStringLiteral("History"));
    MainPageControl->addTab(BuildOptionsPage(), QStringLiteral("Options"));
    MainPageControl->addTab(BuildQuestionPage(), QStringLiteral("Question"));
    for (const TEditorPage &page : EditorPages())
        if (QWidget *w = Page(QString::fromLatin1(page.Name)))
            w->setProperty(kTag, page.Tag);

    pnlButtons = Named(new QWidget(this), QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    lblButtons = NewLabel(QStringLiteral("lblButtons"), QString(), pnlButtons);
    buttons->addWidget(lblButtons, 1);
    btnOK = Named(new QPushButton(QStringLiteral("&OK"), pnlButtons), QStringLiteral("btnOK"));
    btnCancel = Named(new QPushButton(QStringLiteral("&Cancel"), pnlButtons), QStringLiteral("btnCancel"));
    btnHelp = Named(new QPushButton(QStringLiteral("&Help"), pnlButtons), QStringLiteral("btnHelp"));
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    root->addWidget(pnlButtons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmQuestionEdit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this]() { done(mrCancel); });
    connect(btnHelp, &QPushButton::clicked, this, [this]() { ShowHelpForForm(); });
    connect(MainPageControl, &QTabWidget::currentChanged, this, &TfrmQuestionEdit::OnPageChanged);
}

TfrmQuestionEdit::~TfrmQuestionEdit() = default;

QString TfrmQuestionEdit::GetFormKey() const
{
    return QStringLiteral("TfrmQuestionEdit");
}

// --- building ---

void TfrmQuestionEdit::BuildActions()
{
    tbQuestion = Named(new QToolBar(this), QStringLiteral("tbQuestion"));
    tbQuestion->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const QString &name, const QString &caption) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        fActions[name] = a;
        return a;
    };
    struct {
        const char *Name, *Caption;
    } const actions[] = {{"actPrint", "&Print"},     {"actAddItem", "&Add"},          {"actDeleteItem", "&Delete"},
                         {"actEdit", "&Edit"},       {"actMoveLeft", "Left"},         {"actMoveRight", "&Right"},
                         {"actPreview", "Pre&view"}, {"actOpenDocument", "Open"},     {"actPrintDocument", "Print"},
                         {"actNewDocument", "Add"},  {"actRemoveDocument", "Remove"}, {"actEditResponses", "De&tails"},
                         {"actVarel", "Varel"},      {"actBorders", "Border"},        {"actScores", "Scores"}};
    for (const auto &a : actions)
        add(QString::fromLatin1(a.Name), QString::fromLatin1(a.Caption));
    // Tool bar captions differ from the actions' own.
    auto button = [this](const char *action, const QString &caption) {
        QAction *a = fActions.value(QString::fromLatin1(action));
        tbQuestion->addAction(a);
        if (auto *b = qobject_cast<QToolButton *>(tbQuestion->widgetForAction(a)))
            b->setText(caption);
    };
    button("actMoveLeft", QStringLiteral("&Left"));
    button("actMoveRight", QStringLiteral("Ri&ght"));
    button("actAddItem", QStringLiteral("&Add"));
    button("actDeleteItem", QStringLiteral("&Delete"));
    button("actEditResponses", QStringLiteral("&Resps"));
    QAction *sep = tbQuestion->addSeparator();
    sep->setObjectName(QStringLiteral("tbs1"));
    button("actEdit", QStringLiteral("&Edit"));
    button("actBorders", QStringLiteral("&Borders"));
    button("actScores", QStringLiteral("&Scores"));
    tbQuestion->addSeparator();
    button("actPrint", QStringLiteral("&Print"));
    button("actPreview", QStringLiteral("Pre&view"));
    QAction *varel = fActions.value(QStringLiteral("actVarel"));
    tbQuestion->addAction(varel);
    if (QWidget *w = tbQuestion->widgetForAction(varel))
        w->setObjectName(QStringLiteral("tbbVarel"));
    varel->setVisible(false);
    connect(fActions.value(QStringLiteral("actEdit")), &QAction::triggered, this, &TfrmQuestionEdit::OnEditAction);

    pupItems = Named(new QMenu(this), QStringLiteral("pupItems"));
    pupItems->addAction(Named(new QAction(QStringLiteral("Move &Left"), this), QStringLiteral("mnuMoveLeft")));
    pupItems->addAction(Named(new QAction(QStringLiteral("Move &Right"), this), QStringLiteral("mnuMoveRight")));
    pupItems->addAction(fActions.value(QStringLiteral("actAddItem")));
    pupItems->addAction(fActions.value(QStringLiteral("actDeleteItem")));
    pupItems->addSeparator();
    pupItems->addAction(fActions.value(QStringLiteral("actEditResponses")));
    pupItems->addSeparator();
    pupItems->addAction(fActions.value(QStringLiteral("actEdit")));
    pupItems->addAction(fActions.value(QStringLiteral("actPrint")));
    pupItems->addAction(fActions.value(QStringLiteral("actPreview")));
    auto *pupToolbar = Named(new QMenu(this), QStringLiteral("pupToolbar"));
    QAction *labels = Named(new QAction(QStringLiteral("Text &Labels"), this), QStringLiteral("mnuTextLabels"));
    labels->setCheckable(true);
    labels->setChecked(true);
    pupToolbar->addAction(labels);
    tbQuestion->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbQuestion, &QWidget::customContextMenuRequested, this,
            [this, pupToolbar](const QPoint &at) { pupToolbar->popup(tbQuestion->mapToGlobal(at)); });
    connect(labels, &QAction::toggled, this, [this](bool on) {
        tbQuestion->setToolButtonStyle(on ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        SetCaptions();
    });
}

TOvCustomRichEdit *TfrmQuestionEdit::NewRichEdit(const QString &name, QWidget *parent)
{
    auto *edit = Named(new TOvCustomRichEdit(parent), name);
    edit->SetMaxLength(2147483646);
    edit->installEventFilter(this);
    return edit;
}

QWidget *TfrmQuestionEdit::BuildPropertiesPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsProperties"));
    auto *form = new QFormLayout(page);
    auto *number = NewEdit(QStringLiteral("edtQnNumber"), page);
    number->setReadOnly(true);
    form->addRow(QStringLiteral("Number"), number);
    auto *title = NewEdit(QStringLiteral("edtQnTitle"), page);
    title->setMaxLength(100);
    form->addRow(QStringLiteral("Title"), title);
    auto *pnlProperties = Named(new QWidget(page), QStringLiteral("pnlProperties"));
    auto *props = new QFormLayout(pnlProperties);
    props->setContentsMargins(0, 0, 0, 0);
    auto *synopsis = NewMemo(QStringLiteral("memSynopsis"), pnlProperties);
    synopsis->setMaximumHeight(70);
    props->addRow(NewLabel(QStringLiteral("lblQnSynopsis"), QStringLiteral("Synopsis"), pnlProperties), synopsis);
    auto *pnlObjectives = Named(new QWidget(pnlProperties), QStringLiteral("pnlObjectives"));
    auto *objectives = new QFormLayout(pnlObjectives);
    objectives->setContentsMargins(0, 0, 0, 0);
    for (const char *name : {"Course", "Skill", "Subject", "Objective"}) {
        auto *combo = Named(new QComboBox(pnlObjectives), QStringLiteral("cbx") + QLatin1String(name));
        combo->setEditable(true);
        objectives->addRow(NewLabel(QStringLiteral("lbl") + QLatin1String(name), QLatin1String(name), pnlObjectives),
                           combo);
    }
    props->addRow(pnlObjectives);
    auto *pnlMultiple = Named(new QWidget(pnlProperties), QStringLiteral("pnlMultiple"));
    auto *multiple = new QVBoxLayout(pnlMultiple);
    multiple->setContentsMargins(0, 0, 0, 0);
    auto *list = Named(new QTreeWidget(pnlMultiple), QStringLiteral("lvObjectives"));
    list->setRootIsDecorated(false);
    list->setMaximumHeight(110);
    multiple->addWidget(list);
    pnlMultiple->hide();
    props->addRow(pnlMultiple);
    form->addRow(pnlProperties);
    auto *cross = NewMemo(QStringLiteral("memCrossRef"), page);
    cross->setMaximumHeight(50);
    form->addRow(NewLabel(QStringLiteral("lblCrossRef"), QStringLiteral("Cross Reference"), page), cross);
    form->addRow(QStringLiteral("Status"), Named(new QComboBox(page), QStringLiteral("edtStatus")));
    form->addRow(Named(new QCheckBox(QStringLiteral("Omit"), page), QStringLiteral("chkQnOmit")));
    form->addRow(Named(new QCheckBox(page), QStringLiteral("chkExport")));
    form->addRow(Named(new QCheckBox(page), QStringLiteral("chkExam")));
    form->addRow(NewLabel(QStringLiteral("lblCreated"), QString(), page));
    form->addRow(NewLabel(QStringLiteral("lblChanged"), QString(), page));
    return page;
}

QWidget *TfrmQuestionEdit::BuildStylePage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsStyle"));
    auto *box = new QVBoxLayout(page);
    auto *top = new QFormLayout;
    auto *style = Named(new QComboBox(page), QStringLiteral("cbxStyle"));
    style->setEnabled(false);
    top->addRow(QStringLiteral("Style"), style);
    auto *time = NewEdit(QStringLiteral("edtTime"), page);
    time->installEventFilter(this);
    time->setMaximumWidth(90);
    top->addRow(QStringLiteral("Time (seconds)"), time);
    box->addLayout(top);
    pgcQnStyle = Named(new QStackedWidget(page), QStringLiteral("pgcQnStyle"));
    box->addWidget(pgcQnStyle, 1);

    auto scores = [this](QFormLayout *form, QWidget *parent, const QStringList &names, const QStringList &captions,
                         const QStringList &labels) {
        for (int i = 0; i < names.size(); ++i) {
            auto *edit = NewEdit(names[i], parent);
            edit->setMaximumWidth(90);
            edit->installEventFilter(this);
            form->addRow(
                labels[i].isEmpty() ? new QLabel(captions[i], parent) : NewLabel(labels[i], captions[i], parent), edit);
        }
    };
    auto numbering = [this](QFormLayout *form, QWidget *parent, const QString &combo, const QString &label,
                            const QString &separator) {
        auto *c = Named(new QComboBox(parent), combo);
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmQuestionEdit::OnNumberingChanged);
        form->addRow(NewLabel(label, QStringLiteral("Number Style"), parent), c);
        if (!separator.isEmpty()) {
            auto *s = NewEdit(separator, parent);
            s->setMaximumWidth(60);
            form->addRow(QStringLiteral("Separator"), s);
        }
    };
    // Single correct answer
    auto *sca = Named(new QWidget, QStringLiteral("tbsSCAQuestion"));
    auto *f = new QFormLayout(sca);
    numbering(f, sca, QStringLiteral("cbxSCAItemNumbering"), QStringLiteral("lblSCAItemNumbering"),
              QStringLiteral("edtSCAItemSeparator"));
    auto *answer = NewEdit(QStringLiteral("edtAnswer"), sca);
    answer->setMaximumWidth(60);
    answer->installEventFilter(this);
    f->addRow(NewLabel(QStringLiteral("lblAnswer"), QStringLiteral("Answer"), sca), answer);
    scores(f, sca, {"edtCorrect", "edtIncorrect", "edtVoid", "edtPassMark", "edtSCAEbelScore", "edtSCACCTScore"},
           {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
           {"", "", "", "lblPassMark", "", "lblSCACCTScore"});
    f->addRow(Named(new QCheckBox(QStringLiteral("Hotspots"), sca), QStringLiteral("chkSCAHotspots")));
    pgcQnStyle->addWidget(sca);
    // Multiple true/false
    auto *mtf = Named(new QWidget, QStringLiteral("tbsMTFQuestion"));
    f = new QFormLayout(mtf);
    numbering(f, mtf, QStringLiteral("cbxMTFItemNumbering"), QStringLiteral("lblMTFItemNumbering"),
              QStringLiteral("edtMTFItemSeparator"));
    scores(f, mtf,
           {"edtMTFCorrect", "edtMTFIncorrect", "edtMTFVoid", "edtMTFPassMark", "edtMTFEbelScore", "edtMTFCCTScore"},
           {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
           {"", "", "", "lblMTFPassMark", "", "lblMTFCCTScore"});
    pgcQnStyle->addWidget(mtf);
    // Single true/false
    auto *stf = Named(new QWidget, QStringLiteral("tbsSTFQuestion"));
    f = new QFormLayout(stf);
    auto *tf = new QHBoxLayout;
    auto *group = new QButtonGroup(stf);
    for (const char *name : {"rbSTFTrue", "rbSTFFalse"}) {
        auto *rb = Named(new QRadioButton(QString::fromLatin1(name + 5), stf), QString::fromLatin1(name));
        group->addButton(rb);
        tf->addWidget(rb);
    }
    f->addRow(NewLabel(QStringLiteral("lblSTFAnswer"), QStringLiteral("Answer"), stf), tf);
    scores(f, stf,
           {"edtSTFCorrect", "edtSTFIncorrect", "edtSTFVoid", "edtSTFPassMark", "edtSTFEbelScore", "edtSTFCCTScore"},
           {"Correct", "Incorrect", "Void", "Pass Mark", "Ebel Score", "CCT Score"},
           {"", "", "", "lblSTFPassMark", "", "lblSTFCCTScore"});
    pgcQnStyle->addWidget(stf);
    // Extended matching
    auto *em = Named(new QWidget, QStringLiteral("tbsEMQuestion"));
    f = new QFormLayout(em);
    numbering(f, em, QStringLiteral("cbxEMItemNumbering"), QStringLiteral("lblEMItemNumbering"),
              QStringLiteral("edtEMItemSeparator"));
    pgcQnStyle->addWidget(em);
    // Modified essay, short written answer, patient management problem
    auto *essay = Named(new QWidget, QStringLiteral("tbsEssayQuestion"));
    f = new QFormLayout(essay);
    numbering(f, essay, QStringLiteral("cbxEssayItemNumbering"), QStringLiteral("lblEssayItemNumbering"),
              QStringLiteral("edtEssayItemSeparator"));
    scores(f, essay, {"edtEssayMaxScore", "edtEssayPassMark", "edtEssayEbelScore", "edtEssayCCTScore"},
           {"Maximum Score", "Pass Mark", "Ebel Score", "CCT Score"}, {"", "lblEssayPassMark", "", "lblEssayCCTScore"});
    pgcQnStyle->addWidget(essay);
    // Station
    auto *osce = Named(new QWidget, QStringLiteral("tbsOSCEQuestion"));
    f = new QFormLayout(osce);
    auto *stnStyle = Named(new QComboBox(osce), QStringLiteral("cbxOSCEStationStyle"));
    f->addRow(NewLabel(QStringLiteral("lblOSCEStationStyle"), QStringLiteral("Station Style"), osce), stnStyle);
    numbering(f, osce, QStringLiteral("cbxOSCEQnNumbering"), QStringLiteral("lblOSCEQnNumbering"), QString());
    auto *qsep = NewEdit(QStringLiteral("edtOSCEQnSeparator"), osce);
    qsep->setMaximumWidth(60);
    f->addRow(NewLabel(QStringLiteral("lblOSCEQnSeparator"), QStringLiteral("Separator"), osce), qsep);
    numbering(f, osce, QStringLiteral("cbxOSCERespNumbering"), QStringLiteral("lblOSCERespNumbering"), QString());
    auto *rsep = NewEdit(QStringLiteral("edtOSCERespSeparator"), osce);
    rsep->setMaximumWidth(60);
    f->addRow(NewLabel(QStringLiteral("lblOSCERespSeparator"), QStringLiteral("Separator"), osce), rsep);
    scores(f, osce,
           {"edtOSCEMaxScore", "edtOSCEWeightedScore", "edtOSCEPassMark", "edtOSCEEbelScore", "edtOSCECCTScore"},
           {"Maximum Score", "Weighted Score", "Pass Mark", "Ebel Score", "CCT Score"},
           {"", "", "lblOSCEPassMark", "", "lblOSCECCTScore"});
    f->addRow(Named(new QCheckBox(QStringLiteral("Pass mark uses grade"), osce), QStringLiteral("chkOSCEUsesGrade")));
    f->addRow(Named(new QCheckBox(osce), QStringLiteral("chkOSCEDoubleStation")));
    auto *borders = Named(new QPushButton(QStringLiteral("Station Settings"), osce), QStringLiteral("btnBorders"));
    borders->setEnabled(false);
    borders->setToolTip(QStringLiteral("Station settings") + kNotYet);
    f->addRow(borders);
    pgcQnStyle->addWidget(osce);
    return page;
}

QWidget *TfrmQuestionEdit::BuildCommentsPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsComment"));
    auto *box = new QVBoxLayout(page);
    box->addWidget(new QLabel(QStringLiteral("Comments"), page));
    box->addWidget(NewMemo(QStringLiteral("memComments"), page), 2);
    box->addWidget(new QLabel(QStringLiteral("Documents"), page));
    auto *row = new QHBoxLayout;
    row->addWidget(Named(new QListWidget(page), QStringLiteral("memDocuments")), 1);
    auto *buttons = new QVBoxLayout;
    for (const char *name : {"actOpenDocument", "actPrintDocument", "actNewDocument", "actRemoveDocument"}) {
        auto *b = new QToolButton(page);
        b->setDefaultAction(fActions.value(QString::fromLatin1(name)));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(70);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    box->addLayout(row, 1);
    return page;
}

QWidget *TfrmQuestionEdit::BuildLinksPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsLinks"));
    auto *grid = new QGridLayout(page);
    struct {
        const char *List, *Label, *Caption;
    } const lists[] = {{"lbxCategories", "lblCategories", "Categories"},
                       {"lbxKeywords", "lblKeywords", "Keywords"},
                       {"lbxLinked", "lblLinked", "Linked Questions"},
                       {"lbxRelated", "lblRelated", "Related Questions"}};
    int i = 0;
    for (const auto &l : lists) {
        auto *cell = new QVBoxLayout;
        cell->addWidget(NewLabel(QString::fromLatin1(l.Label), QString::fromLatin1(l.Caption), page));
        cell->addWidget(Named(new QListWidget(page), QString::fromLatin1(l.List)), 1);
        auto *buttons = new QHBoxLayout;
        for (const char *caption : {"Add", "Delete"}) {
            auto *b = Named(new QPushButton(QString::fromLatin1(caption), page),
                            QStringLiteral("btn") + QLatin1String(caption) + QString::fromLatin1(l.List + 3));
            b->setProperty("NotYet", true);
            b->setToolTip(QString::fromLatin1(caption) + kNotYet);
            buttons->addWidget(b);
        }
        buttons->addStretch();
        cell->addLayout(buttons);
        grid->addLayout(cell, i / 2, i % 2);
        ++i;
    }
    return page;
}

QWidget *TfrmQuestionEdit::BuildReviewPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsReview"));
    auto *form = new QFormLayout(page);
    for (const char *name : {"WriterCode", "AccessNo", "Stage2Ref", "ProofReadingQA", "SyllabusQA", "StructuralQA"}) {
        auto *memo = NewMemo(QStringLiteral("mem") + QLatin1String(name), page);
        memo->setMaximumHeight(60);
        form->addRow(NewLabel(QStringLiteral("lbl") + QLatin1String(name), QLatin1String(name), page), memo);
    }
    return page;
}

QWidget *TfrmQuestionEdit::BuildFlagsPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsFlags"));
    auto *box = new QVBoxLayout(page);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    pnlFlags = Named(new QWidget, QStringLiteral("pnlFlags"));
    scroll->setWidget(pnlFlags);
    box->addWidget(scroll);
    return page;
}

QWidget *TfrmQuestionEdit::BuildMaterialsPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsOSCE"));
    auto *box = new QVBoxLayout(page);
    box->addWidget(NewLabel(QStringLiteral("lblPersonnel"), QStringLiteral("Personnel"), page));
    box->addWidget(NewMemo(QStringLiteral("memPersonnel"), page));
    box->addWidget(NewLabel(QStringLiteral("lblEquipment"), QStringLiteral("Equipment"), page));
    box->addWidget(NewMemo(QStringLiteral("memEquipment"), page));
    return page;
}

QWidget *TfrmQuestionEdit::BuildHistoryPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsHistory"));
    auto *box = new QVBoxLayout(page);
    box->addWidget(NewLabel(QStringLiteral("lblExamHistory"), QStringLiteral("History"), page));
    auto *list = Named(new QTreeWidget(page), QStringLiteral("lvHistory"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Test"), QStringLiteral("Candidates"), QStringLiteral("Mean")});
    box->addWidget(list, 1);
    auto *add = Named(new QPushButton(QStringLiteral("Add"), page), QStringLiteral("btnAdd"));
    add->setToolTip(QStringLiteral("Add statistics") + kNotYet);
    auto *row = new QHBoxLayout;
    row->addWidget(add);
    row->addStretch();
    box->addLayout(row);
    box->addWidget(new QLabel(QStringLiteral("Change History"), page));
    auto *changes = Named(new QListWidget(page), QStringLiteral("lbxChanges"));
    box->addWidget(changes, 1);
    return page;
}

QWidget *TfrmQuestionEdit::BuildOptionsPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsOptions"));
    auto *box = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(NewLabel(QStringLiteral("lblOptions"), QStringLiteral("Options"), page));
    top->addStretch();
    top->addWidget(NewLabel(QStringLiteral("lblNoOfOptions"), QStringLiteral("Number of Options"), page));
    auto *spin = Named(new QSpinBox(page), QStringLiteral("seOptions"));
    spin->setRange(0, 99);
    spin->setProperty("NotYet", true);
    spin->setToolTip(QStringLiteral("Changing the number of options") + kNotYet);
    top->addWidget(spin);
    auto *onPicture = Named(new QCheckBox(page), QStringLiteral("chkOptionsOnPicture"));
    top->addWidget(onPicture);
    box->addLayout(top);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    pnlOptions = Named(new QWidget, QStringLiteral("pnlOptions"));
    auto *rows = new QVBoxLayout(pnlOptions);
    rows->addStretch();
    scroll->setWidget(pnlOptions);
    box->addWidget(scroll, 1);
    connect(onPicture, &QCheckBox::toggled, this, [this](bool on) { pnlOptions->setVisible(!on); });
    return page;
}

void TfrmQuestionEdit::AddOptionRow(int number)
{
    auto *row = Named(new QWidget(pnlOptions), QStringLiteral("pnlOption") + QString::number(number));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *label = NewLabel(QStringLiteral("lblOption") + QString::number(number), OptionNumberText(number), row);
    label->setProperty(kTag, number);
    label->setMinimumWidth(30);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    h->addWidget(label);
    auto *edit = NewRichEdit(QStringLiteral("redOption") + QString::number(number), row);
    edit->setProperty(kTag, number);
    edit->setFixedHeight(48);
    h->addWidget(edit, 1);
    auto *rows = static_cast<QVBoxLayout *>(pnlOptions->layout());
    rows->insertWidget(rows->count() - 1, row);
}

QWidget *TfrmQuestionEdit::BuildItemPanels()
{
    pnlScore = Named(new QWidget, QStringLiteral("pnlScore"));
    auto *score = new QVBoxLayout(pnlScore);
    score->setContentsMargins(0, 0, 0, 0);
    pgcItems = Named(new QStackedWidget(pnlScore), QStringLiteral("pgcItems"));
    score->addWidget(pgcItems);
    auto page = [this](const QString &name) {
        auto *w = Named(new QWidget, name);
        pgcItems->addWidget(w);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(2, 2, 2, 2);
        return h;
    };
    auto columns = [](QHBoxLayout *h, QWidget *parent, const QString &panel, const QString &button) {
        auto *p = Named(new QWidget(parent), panel);
        auto *ph = new QHBoxLayout(p);
        ph->setContentsMargins(0, 0, 0, 0);
        auto *b = Named(new QPushButton(QStringLiteral("Layout"), p), button);
        b->hide();
        ph->addWidget(b);
        h->addWidget(p);
    };
    // Single correct answer (and extended matching on its Question page)
    auto *h = page(QStringLiteral("tbsSCAItem"));
    columns(h, h->parentWidget(), QStringLiteral("pnlSCAColumns"), QStringLiteral("btnSCALayout"));
    h->addStretch();
    // Multiple true/false
    h = page(QStringLiteral("tbsMTFItem"));
    QWidget *mtf = h->parentWidget();
    columns(h, mtf, QStringLiteral("pnlMTFColumns"), QStringLiteral("btnMTFLayout"));
    auto *correct = Named(new QWidget(mtf), QStringLiteral("pnlMTFCorrect"));
    auto *ch = new QHBoxLayout(correct);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(NewLabel(QStringLiteral("lblMTFCorrectResponse"), QStringLiteral("Answer"), correct));
    auto *tfGroup = new QButtonGroup(correct);
    for (const char *name : {"rbTrue", "rbFalse"}) {
        auto *rb = Named(new QRadioButton(QString::fromLatin1(name + 2), correct), QString::fromLatin1(name));
        tfGroup->addButton(rb);
        ch->addWidget(rb);
    }
    h->addWidget(correct);
    auto *omit = Named(new QWidget(mtf), QStringLiteral("pnlMTFOmit"));
    auto *oh = new QHBoxLayout(omit);
    oh->setContentsMargins(0, 0, 0, 0);
    oh->addWidget(Named(new QCheckBox(QStringLiteral("Omit"), omit), QStringLiteral("chkMTFOmit")));
    h->addWidget(omit);
    h->addStretch();
    // Single true/false
    h = page(QStringLiteral("tbsSTFItem"));
    columns(h, h->parentWidget(), QStringLiteral("pnlSTFColumns"), QStringLiteral("btnSTFLayout"));
    h->addStretch();
    // Extended matching item
    h = page(QStringLiteral("tbsEMItem"));
    QWidget *em = h->parentWidget();
    auto *emGroup = new QButtonGroup(em);
    auto *single = Named(new QRadioButton(QStringLiteral("Single Answer"), em), QStringLiteral("rbEMSingleCorrect"));
    auto *multi =
        Named(new QRadioButton(QStringLiteral("Multiple Answers"), em), QStringLiteral("rbEMMultipleCorrect"));
    emGroup->addButton(single);
    emGroup->addButton(multi);
    h->addWidget(single);
    h->addWidget(NewLabel(QStringLiteral("lblEMItemCorrect"), QStringLiteral("Answer"), em));
    auto *emAnswer = NewEdit(QStringLiteral("edtEMItemAnswer"), em);
    emAnswer->setMaximumWidth(50);
    emAnswer->installEventFilter(this);
    h->addWidget(emAnswer);
    h->addWidget(multi);
    h->addStretch();
    // Essay part
    h = page(QStringLiteral("tbsEssayItem"));
    QWidget *essay = h->parentWidget();
    h->addWidget(new QLabel(QStringLiteral("Marks"), essay));
    auto *marks = NewEdit(QStringLiteral("edtMarks"), essay);
    marks->setMaximumWidth(80);
    marks->installEventFilter(this);
    h->addWidget(marks);
    h->addStretch();
    // Station header (empty) and station item
    page(QStringLiteral("tbsOSCEHeader"))->addStretch();
    h = page(QStringLiteral("tbsOSCEItem"));
    QWidget *osce = h->parentWidget();
    h->addWidget(NewLabel(QStringLiteral("lblResponse"), QStringLiteral("Responses"), osce));
    auto *responses = Named(new QSpinBox(osce), QStringLiteral("speResponses"));
    responses->setRange(0, 99);
    h->addWidget(responses);
    auto buttons = [&](std::initializer_list<std::pair<const char *, const char *>> list, bool radio) {
        auto *group = new QButtonGroup(osce);
        for (const auto &[name, caption] : list) {
            QAbstractButton *b =
                radio ? static_cast<QAbstractButton *>(new QRadioButton(QString::fromLatin1(caption), osce))
                      : static_cast<QAbstractButton *>(new QToolButton(osce));
            b->setObjectName(QString::fromLatin1(name));
            b->setText(QString::fromLatin1(caption));
            b->setCheckable(true);
            group->addButton(b);
            h->addWidget(b);
        }
        h->addSpacing(8);
    };
    buttons({{"rbNone", "None"}, {"rbAll", "All"}, {"rbEach", "Each"}, {"rbUnderline", "Underline"}}, true);
    buttons({{"btnHairline", "Hair"}, {"btnThin", "Thin"}, {"btnMedium", "Med"}, {"btnThick", "Thick"}}, false);
    buttons({{"btnContinuous", "Solid"}, {"btnDash", "Dash"}, {"btnDot", "Dot"}}, false);
    h->addStretch();
    return pnlScore;
}

QWidget *TfrmQuestionEdit::BuildQuestionPage()
{
    auto *page = Named(new QWidget, QStringLiteral("tbsQuestion"));
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(2, 2, 2, 2);
    pnlMain = Named(new QWidget(page), QStringLiteral("pnlMain"));
    auto *main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(0, 0, 0, 0);
    tabLanguage = Named(new QTabBar(pnlMain), QStringLiteral("tabLanguage"));
    tabLanguage->setExpanding(false);
    main->addWidget(tabLanguage);
    connect(tabLanguage, &QTabBar::currentChanged, this, &TfrmQuestionEdit::OnLanguageTab);

    splQuestion = Named(new QSplitter(Qt::Vertical, pnlMain), QStringLiteral("splQuestion"));
    splQuestion->setChildrenCollapsible(false);
    auto *upper = new QWidget(splQuestion);
    auto *uh = new QHBoxLayout(upper);
    uh->setContentsMargins(0, 0, 0, 0);
    auto *pnlImage = Named(new QWidget(upper), QStringLiteral("pnlImage"));
    auto *ih = new QVBoxLayout(pnlImage);
    ih->setContentsMargins(0, 0, 0, 0);
    auto *image = NewLabel(QStringLiteral("imgHotspot"), QString(), pnlImage);
    image->setMinimumSize(120, 80);
    image->setAlignment(Qt::AlignCenter);
    ih->addWidget(image);
    pnlImage->hide();
    uh->addWidget(pnlImage);
    redQuestion = NewRichEdit(QStringLiteral("redQuestion"), upper);
    redQuestion->setMinimumHeight(60);
    uh->addWidget(redQuestion, 1);
    auto *pnlKeywords = Named(new QWidget(upper), QStringLiteral("pnlKeywords"));
    auto *kv = new QVBoxLayout(pnlKeywords);
    kv->setContentsMargins(0, 0, 0, 0);
    kv->addWidget(new QLabel(QStringLiteral("Keywords"), pnlKeywords));
    kv->addWidget(Named(new QListWidget(pnlKeywords), QStringLiteral("lbxItemKeywords")));
    kv->addWidget(NewLabel(QStringLiteral("lblItemCategories"), QStringLiteral("Categories"), pnlKeywords));
    kv->addWidget(Named(new QListWidget(pnlKeywords), QStringLiteral("lbxItemCategories")));
    auto *kb = new QHBoxLayout;
    for (const char *name : {"btnAddItemCategory", "btnDeleteItemCategory"}) {
        auto *b = Named(new QPushButton(QString::fromLatin1(name + 3).left(3), pnlKeywords), QString::fromLatin1(name));
        b->setProperty("NotYet", true);
        kb->addWidget(b);
    }
    kv->addLayout(kb);
    pnlKeywords->setFixedWidth(160);
    pnlKeywords->hide();
    uh->addWidget(pnlKeywords);

    pnlFeedback = Named(new QWidget(splQuestion), QStringLiteral("pnlFeedback"));
    auto *fh = new QHBoxLayout(pnlFeedback);
    fh->setContentsMargins(0, 0, 0, 0);
    auto *splFeedback = Named(new QSplitter(Qt::Horizontal, pnlFeedback), QStringLiteral("splFeedback"));
    fh->addWidget(splFeedback);
    for (int tag : {1, 2}) {
        const QString part = tag == 1 ? QStringLiteral("Pos") : QStringLiteral("Neg");
        auto *panel = Named(new QWidget(splFeedback), QStringLiteral("pnl") + part + QStringLiteral("Feedback"));
        auto *pv = new QVBoxLayout(panel);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->addWidget(NewLabel(QStringLiteral("lbl") + part + QStringLiteral("Feedback"),
                               tag == 1 ? QStringLiteral("Feedback") : QStringLiteral("Negative Feedback"), panel));
        auto *edit = NewRichEdit(QStringLiteral("red") + part + QStringLiteral("Feedback"), panel);
        edit->setProperty(kTag, tag);
        edit->setMinimumHeight(40);
        pv->addWidget(edit);
        (tag == 1 ? redPosFeedback : redNegFeedback) = edit;
    }
    splQuestion->setStretchFactor(0, 3);
    splQuestion->setStretchFactor(1, 1);
    main->addWidget(splQuestion, 1);
    box->addWidget(pnlMain, 1);
    box->addWidget(BuildItemPanels());
    return page;
}

void TfrmQuestionEdit::BuildFlagBoxes()
{
    int height = 0;
    for (const TFlagBox &box : FlagBoxes(Defaults->Flags, height)) {
        auto *check = Named(new QCheckBox(box.Caption, pnlFlags), box.Name);
        check->setProperty(kTag, box.Tag);
        check->setGeometry(box.Left, box.Top, 200, 24);
    }
    pnlFlags->setMinimumHeight(height);
    SetPageVisible(QStringLiteral("tbsFlags"), height > 0);
}

// --- pages ---

QWidget *TfrmQuestionEdit::Page(const QString &name) const
{
    for (int i = 0; i < MainPageControl->count(); ++i)
        if (MainPageControl->widget(i)->objectName() == name)
            return MainPageControl->widget(i);
    return nullptr;
}

void TfrmQuestionEdit::SetPageVisible(const QString &name, bool visible)
{
    if (QWidget *w = Page(name))
        MainPageControl->setTabVisible(MainPageControl->indexOf(w), visible);
}

void TfrmQuestionEdit::ActivatePage(const QString &name)
{
    if (QWidget *w = Page(name))
        MainPageControl->setCurrentWidget(w);
}

int TfrmQuestionEdit::ActiveTag() const
{
    return TagOf(MainPageControl->currentWidget());
}

TPageKind TfrmQuestionEdit::TabSheetToPageKind(QWidget *sheet) const
{
    return PageKindOfName(sheet ? sheet->objectName() : QString());
}

QString TfrmQuestionEdit::GetHelpSubContext(QWidget *) const
{
    QWidget *page = MainPageControl ? MainPageControl->currentWidget() : nullptr;
    if (!page)
        return QString();
    return HelpSubContext(CurrentStyle(), TabSheetToPageKind(page));
}

void TfrmQuestionEdit::ShowItemPages()
{
    const int count = fLogic ? fLogic->ItemCount(fLanguage) : 0;
    const bool blocked = MainPageControl->blockSignals(true);
    for (int i = 0; i < MainPageControl->count(); ++i)
        if (TagOf(MainPageControl->widget(i)) > 0)
            MainPageControl->setTabVisible(i, false);
    const QString label = CurrentStyle() == qsOSCE ? Defaults->QuestLabel : Defaults->ItemLabel;
    for (int n = 1; n <= count; ++n) {
        QWidget *page = Page(ItemPageName(n));
        if (!page) {
            page = Named(new QWidget, ItemPageName(n));
            page->setProperty(kTag, n);
            auto *box = new QVBoxLayout(page);
            box->setContentsMargins(2, 2, 2, 2);
            MainPageControl->addTab(page, QString());
        }
        const int index = MainPageControl->indexOf(page);
        MainPageControl->setTabText(index, label + QLatin1Char(' ') + ItemNumberText(n));
        MainPageControl->setTabVisible(index, true);
    }
    MainPageControl->blockSignals(blocked);
}

// --- values in and out ---

void TfrmQuestionEdit::ApplyValues(const TEditorValues &v)
{
    for (auto it = v.Lists.cbegin(); it != v.Lists.cend(); ++it) {
        if (auto *combo = findChild<QComboBox *>(it.key())) {
            const QString text = combo->currentText();
            combo->blockSignals(true);
            combo->clear();
            combo->addItems(it.value());
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(text);
            combo->blockSignals(false);
        } else if (auto *list = findChild<QListWidget *>(it.key())) {
            list->clear();
            const QList<int> data = v.Data.value(it.key());
            for (int i = 0; i < it.value().size(); ++i) {
                auto *item = new QListWidgetItem(it.value()[i], list);
                if (i < data.size())
                    item->setData(Qt::UserRole, data[i]);
            }
        }
    }
    for (auto it = v.Indexes.cbegin(); it != v.Indexes.cend(); ++it) {
        if (auto *combo = findChild<QComboBox *>(it.key())) {
            const bool blocked = combo->blockSignals(true);
            combo->setCurrentIndex(it.value());
            combo->blockSignals(blocked);
        } else if (auto *spin = findChild<QSpinBox *>(it.key()))
            spin->setValue(it.value());
    }
    for (auto it = v.Texts.cbegin(); it != v.Texts.cend(); ++it) {
        QObject *o = findChild<QObject *>(it.key());
        if (auto *edit = qobject_cast<QLineEdit *>(o))
            edit->setText(it.value());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(o))
            memo->setPlainText(it.value());
        else if (auto *combo = qobject_cast<QComboBox *>(o)) {
            const int index = combo->findText(it.value(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                combo->setCurrentIndex(index);
            if (combo->isEditable())
                combo->setEditText(it.value());
        }
    }
    for (auto it = v.Checks.cbegin(); it != v.Checks.cend(); ++it) {
        if (auto *b = findChild<QAbstractButton *>(it.key())) {
            // A group of exclusive buttons may have none pressed ("neither true nor false").
            QButtonGroup *group = b->group();
            const bool exclusive = group && group->exclusive();
            if (exclusive)
                group->setExclusive(false);
            const bool auto_ = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(it.value());
            b->setAutoExclusive(auto_);
            if (exclusive)
                group->setExclusive(true);
        }
    }
    for (auto it = v.Rich.cbegin(); it != v.Rich.cend(); ++it) {
        if (auto *edit = findChild<TOvCustomRichEdit *>(it.key())) {
            edit->LoadFromStream(it.value());
            edit->document()->setModified(false);
            fLoadedRich[it.key()] = it.value();
        } else if (auto *image = findChild<QLabel *>(it.key())) {
            QImage picture;
            if (!it.value().isEmpty())
                picture.loadFromData(it.value()); // a picture that does not read leaves it empty
            image->setPixmap(QPixmap::fromImage(picture));
            image->setProperty("Stream", it.value());
        }
    }
}

TEditorValues TfrmQuestionEdit::CollectValues() const
{
    TEditorValues v;
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.isEmpty())
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (!qobject_cast<QComboBox *>(w->parentWidget()))
                v.Texts[name] = edit->text();
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            v.Texts[name] = memo->toPlainText();
        else if (auto *rich = qobject_cast<TOvCustomRichEdit *>(w))
            v.Rich[name] = rich->document()->isModified() || !fLoadedRich.contains(name) ? rich->SaveToStream()
                                                                                         : fLoadedRich.value(name);
        else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            v.Lists[name] = items;
            v.Indexes[name] = combo->currentIndex();
            v.Texts[name] = combo->currentText();
        } else if (auto *spin = qobject_cast<QSpinBox *>(w))
            v.Indexes[name] = spin->value();
        else if (auto *list = qobject_cast<QListWidget *>(w)) {
            QStringList items;
            QList<int> data;
            for (int i = 0; i < list->count(); ++i) {
                items << list->item(i)->text();
                data << list->item(i)->data(Qt::UserRole).toInt();
            }
            v.Lists[name] = items;
            v.Data[name] = data;
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (b->isCheckable())
                v.Checks[name] = b->isChecked();
        } else if (name == QLatin1String("imgHotspot"))
            v.Rich[name] = w->property("Stream").toByteArray();
    }
    return v;
}

// --- numbers ---

TQuestionStyle TfrmQuestionEdit::CurrentStyle() const
{
    if (auto *combo = findChild<QComboBox *>(QStringLiteral("cbxStyle")); combo && combo->currentIndex() >= 0) {
        const auto style = TQuestionStyle(combo->currentData().toInt());
        if (style != qsNone)
            return style;
    }
    if (fLogic)
        return fLogic->Style();
    return fCurrentBank ? fCurrentBank->DefaultQnStyle() : qsNone;
}

TNumberStyle TfrmQuestionEdit::ItemNumberStyle() const
{
    return fLogic ? fLogic->ItemNumberStyle(CollectValues()) : nsNone;
}

TNumberStyle TfrmQuestionEdit::OptionNumberStyle() const
{
    return fLogic ? fLogic->OptionNumberStyle(CollectValues()) : nsNone;
}

TNumberStyle TfrmQuestionEdit::AnswerNumberStyle() const
{
    return fLogic ? fLogic->AnswerNumberStyle(CollectValues()) : nsNone;
}

QString TfrmQuestionEdit::ItemNumberText(int n) const
{
    return NumberToText(n, ItemNumberStyle());
}

QString TfrmQuestionEdit::OptionNumberText(int n) const
{
    return NumberToText(n, OptionNumberStyle());
}

int TfrmQuestionEdit::AnswerFromText(const QString &text) const
{
    return fLogic ? fLogic->AnswerFromText(text, fLanguage, CollectValues()) : 0;
}

void TfrmQuestionEdit::SetAnswerKeys()
{
    fValidKeys = AnswerKeysFor(AnswerNumberStyle(), fValidKeys);
    for (const char *name : {"edtAnswer", "edtEMItemAnswer"})
        if (auto *edit = findChild<QLineEdit *>(QString::fromLatin1(name)))
            edit->setMaxLength(fValidKeys.MaxLength > 0 ? fValidKeys.MaxLength : 32767);
}

void TfrmQuestionEdit::SetOptionsCount(int count)
{
    fOptionsCount = count;
    if (auto *spin = findChild<QSpinBox *>(QStringLiteral("seOptions")))
        spin->setValue(count);
}

QString TfrmQuestionEdit::FirstLine() const
{
    return fLogic ? fLogic->FirstLine() : QString();
}

TBaseQuestion *TfrmQuestionEdit::BaseQuestion() const
{
    return fQuestion ? fQuestion->Text(fLanguage) : nullptr;
}

void TfrmQuestionEdit::OnNumberingChanged()
{
    if (!fLoaded)
        return;
    SetAnswerKeys();
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("edtAnswer")))
        edit->setText(ItemNumberText(fAnswer));
    ShowItemPages();
    for (int n = 1; n <= fOptionsCount; ++n)
        if (auto *label = findChild<QLabel *>(QStringLiteral("lblOption") + QString::number(n)))
            label->setText(OptionNumberText(n));
}

void TfrmQuestionEdit::OnAnswerExit(QLineEdit *edit)
{
    fAnswer = AnswerFromText(edit->text());
    if (fAnswer != 0 || fNewQuestion || edit->text().isEmpty() || !isVisible())
        return;
    const int result = MessageDlg(Defaults->CorrectLabel + QStringLiteral(" Invalid."), mtError, 0, mbCancel | mbRetry);
    if (result == mrRetry)
        edit->setFocus();
    else
        edit->clear();
}

// --- events ---

bool TfrmQuestionEdit::eventFilter(QObject *watched, QEvent *event)
{
    const QString name = watched->objectName();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.size() == 1 && text[0].isPrint()) {
            const QChar c = text[0];
            if (name == QLatin1String("edtTime"))
                return !AcceptTimeKey(c);
            if (name == QLatin1String("edtAnswer") || name == QLatin1String("edtEMItemAnswer")) {
                const QChar kept = FilterAnswerKey(fValidKeys, c);
                if (kept.isNull())
                    return true;
                if (kept != c) {
                    static_cast<QLineEdit *>(watched)->insert(QString(kept));
                    return true;
                }
                return false;
            }
            if (name.startsWith(QLatin1String("edt")) &&
                (name.contains(QLatin1String("Score")) || name.contains(QLatin1String("Correct")) ||
                 name.contains(QLatin1String("Incorrect")) || name.contains(QLatin1String("Void")) ||
                 name.contains(QLatin1String("PassMark")) || name == QLatin1String("edtMarks")))
                return !AcceptScoreKey(c);
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (name == QLatin1String("edtAnswer") || name == QLatin1String("edtEMItemAnswer"))
            OnAnswerExit(static_cast<QLineEdit *>(watched));
    } else if (event->type() == QEvent::FocusIn) {
        if (watched == redQuestion) {
            fInAnswer = 0;
            SetCaptions();
        } else if (watched == redPosFeedback || watched == redNegFeedback) {
            fInAnswer = TagOf(static_cast<QWidget *>(watched));
            SetCaptions();
        } else if (name.startsWith(QLatin1String("redOption"))) {
            SetCaptions();
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmQuestionEdit::showEvent(QShowEvent *event)
{
    if (!fLoaded)
        LoadForm();
    TfrmBaseDialog::showEvent(event);
}

void TfrmQuestionEdit::resizeEvent(QResizeEvent *event)
{
    TfrmBaseDialog::resizeEvent(event);
    if (splQuestion && splQuestion->sizes().size() == 2 && pnlFeedback->isVisible()) {
        QList<int> sizes = splQuestion->sizes();
        const int total = sizes[0] + sizes[1];
        if (sizes[1] < 60 || sizes[1] > total - 60)
            splQuestion->setSizes({total - std::max(60, total / 4), std::max(60, total / 4)});
    }
}

void TfrmQuestionEdit::OnEditAction()
{
    auto *edit = qobject_cast<TOvCustomRichEdit *>(focusWidget());
    if (!edit && redQuestion->isVisible())
        edit = redQuestion;
    if (edit && !fReadOnly)
        edit->Execute();
}

// --- loading ---

void TfrmQuestionEdit::LoadForm()
{
    if (!fQuestion)
        return;
    fLoaded = false;
    fInAnswer = 0;
    fLogic = std::make_unique<TQuestionEditLogic>(*fQuestion, fCurrentBank);
    fLogic->SetNewQuestion(fNewQuestion);
    fLogic->SetCurrentUser(fCurrentUser);
    if (fCategoryTable)
        fLogic->SetCategoryLookup([this](int number, QString &description) {
            TCategory category;
            if (!category.FindCategory(fCategoryTable, fQuestion->BankName(), number) ||
                !category.LoadFromFile(fCategoryTable))
                return false;
            description = category.Description();
            return true;
        });
    // Style combo box: the question's style, never changed here.
    auto *style = findChild<QComboBox *>(QStringLiteral("cbxStyle"));
    style->clear();
    TStringList styles;
    FillQuestionStyles(styles, false);
    for (int i = 0; i < styles.Count(); ++i)
        style->addItem(styles[i], int(QuestionStyleFromList(styles, i)));
    if (style->findData(int(fQuestion->Style())) < 0 && fQuestion->Style() != qsNone)
        style->addItem(QuestionStyleNames[fQuestion->Style()], int(fQuestion->Style()));
    style->setCurrentIndex(style->findData(int(fQuestion->Style())));
    style->setEnabled(false);

    if (fNewQuestion || fQuestion->Texts().empty())
        fLogic->CreateNewQuestion();
    const TQuestionStyle qs = CurrentStyle();
    fHasItems = StyleHasItems(qs);

    // Objectives: list mode or single values.
    findChild<QWidget *>(QStringLiteral("pnlObjectives"))->setVisible(!Defaults->ObjectivesTable);
    findChild<QWidget *>(QStringLiteral("pnlMultiple"))->setVisible(Defaults->ObjectivesTable);
    if (Defaults->ObjectivesTable) {
        auto *list = findChild<QTreeWidget *>(QStringLiteral("lvObjectives"));
        list->setHeaderLabels({Defaults->DomainLabel, Defaults->CourseLabel, Defaults->SkillLabel,
                               Defaults->SubjectLabel, Defaults->ObjectiveLabel});
    }
    for (const char *name : {"cbxCourse", "cbxSkill", "cbxSubject", "cbxObjective"})
        findChild<QComboBox *>(QString::fromLatin1(name))->setEditable(true);

    TEditorValues values;
    fLogic->LoadFixed(values);
    BuildFlagBoxes();
    SetPageVisible(QStringLiteral("tbsOptions"), false);
    if (qs == qsExtended) {
        const int options = values.Index(QStringLiteral("seOptions"), 0);
        for (int n = 1; n <= options; ++n)
            AddOptionRow(n);
    }
    ApplyValues(values);
    fLogic->DecideReadOnly(fReadOnly, values);
    fReadOnly = fLogic->ReadOnly();
    fCanUnlock = fLogic->CanUnlock();
    SetAskBeforeClose(Defaults->AskBeforeClose && !(fLogic->Locked() || fReadOnly));
    fAnswer = qs == qsSingleCA && dynamic_cast<TSCAQuestion *>(fQuestion->Text(fLogic->SettingsLanguage()))
                  ? static_cast<TSCAQuestion *>(fQuestion->Text(fLogic->SettingsLanguage()))->Answer()
                  : 0;

    // The Style page of the style.
    const char *stylePage = "tbsSCAQuestion";
    switch (qs) {
    case qsMultipleTF:
        stylePage = "tbsMTFQuestion";
        break;
    case qsSingleTF:
        stylePage = "tbsSTFQuestion";
        break;
    case qsExtended:
        stylePage = "tbsEMQuestion";
        break;
    case qsEssay:
    case qsShortEssay:
    case qsPMP:
        stylePage = "tbsEssayQuestion";
        break;
    case qsOSCE:
        stylePage = "tbsOSCEQuestion";
        break;
    default:
        break;
    }
    pgcQnStyle->setCurrentWidget(findChild<QWidget *>(QString::fromLatin1(stylePage)));
    const bool numbered = qs != qsShortEssay;
    for (const char *name : {"lblEssayItemNumbering", "cbxEssayItemNumbering", "edtEssayItemSeparator"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name))) {
            w->setVisible(numbered);
            if (auto *form = qobject_cast<QFormLayout *>(w->parentWidget()->layout()))
                form->setRowVisible(w, numbered);
        }
    if (qs == qsExtended) {
        SetOptionsCount(values.Index(QStringLiteral("seOptions"), 0));
        pnlOptions->setVisible(!values.Checked(QStringLiteral("chkOptionsOnPicture")));
        SetPageVisible(QStringLiteral("tbsOptions"), true);
    }
    SetAnswerKeys();

    // Pages shown by the settings and the style.
    const bool review = Defaults->ShowWriterCode || Defaults->ShowAccessNo || Defaults->ShowStage2Ref ||
                        Defaults->ShowProofReadingQA || Defaults->ShowSyllabusQA || Defaults->ShowStructuralQA;
    SetPageVisible(QStringLiteral("tbsReview"), review);
    SetPageVisible(QStringLiteral("tbsOSCE"), qs == qsOSCE);
    auto *changes = findChild<QListWidget *>(QStringLiteral("lbxChanges"));
    changes->clear();
    changes->addItems(fQuestion->GetChanges().ToQStringList());

    // Language or person-sheet tabs.
    {
        const bool blocked = tabLanguage->blockSignals(true);
        while (tabLanguage->count() > 0)
            tabLanguage->removeTab(0);
        if (StyleHasPersonSheets(qs)) {
            for (int k = 0; k < int(fQuestion->Texts().size()); ++k)
                tabLanguage->addTab(PersonSheetCaption(k));
            tabLanguage->setVisible(true);
        } else {
            tabLanguage->addTab(PersonSheetCaption(0));
            tabLanguage->setVisible(Defaults->Languages > 1);
        }
        tabLanguage->setCurrentIndex(0);
        tabLanguage->blockSignals(blocked);
        fLanguages = tabLanguage->count();
        fLanguageTab = 0;
        fLanguage = fLogic->SheetLanguage(0);
    }
    ApplyVocabulary();
    fLoaded = true;
    ShowItemPages();

    // The Question page is where the editor opens.
    fActiveIndex = -1;
    const bool blocked = MainPageControl->blockSignals(true);
    MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
    MainPageControl->blockSignals(blocked);
    MainPageControlChange();
    SetEditable(!fReadOnly);
    if (Defaults->FeedbackHeight > 0 && splQuestion->sizes().size() == 2) {
        const int total = splQuestion->sizes()[0] + splQuestion->sizes()[1];
        const int height = std::max(60, Defaults->FeedbackHeight);
        splQuestion->setSizes({std::max(60, total - height), height});
    }
}

void TfrmQuestionEdit::ApplyVocabulary()
{
    const TDefaults &d = *Defaults;
    const TQuestionStyle qs = CurrentStyle();
    auto set = [this](const char *name, const QString &caption) {
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(name)))
            l->setText(caption);
        else if (auto *b = findChild<QAbstractButton *>(QString::fromLatin1(name)))
            b->setText(caption);
    };
    MainPageControl->setTabText(MainPageControl->indexOf(Page(QStringLiteral("tbsQuestion"))),
                                qs == qsOSCE ? QStringLiteral("Header") : d.QuestionLabel);
    setWindowTitle(d.QuestionLabel + QLatin1Char(' ') + QString::number(fQuestion->Number()) + QStringLiteral(" - ") +
                   fQuestion->Title());
    set("lblResponse", d.ItemLabel + QLatin1Char('s'));
    for (const char *name : {"lblPassMark", "lblMTFPassMark", "lblSTFPassMark", "lblEssayPassMark", "lblOSCEPassMark"})
        set(name, d.PassMarkLabel);
    for (const char *name :
         {"lblSCACCTScore", "lblMTFCCTScore", "lblSTFCCTScore", "lblEssayCCTScore", "lblOSCECCTScore"})
        set(name, d.CCTScoreLabel);
    const QString options = Plural(d.OptionLabel);
    MainPageControl->setTabText(MainPageControl->indexOf(Page(QStringLiteral("tbsOptions"))), options);
    set("lblOptions", options);
    set("chkOptionsOnPicture", options + QStringLiteral(" are on Picture"));
    set("lblNoOfOptions", QStringLiteral("Number of ") + options);
    set("lblCreated",
        ChangeLine(d.QuestionLabel + QStringLiteral(" entered"), fQuestion->Creator(), fQuestion->CreatedDate()));
    set("lblChanged", ChangeLine(QStringLiteral("Last changed"), fQuestion->Changer(), fQuestion->ChangedDate()));
    findChild<QLabel *>(QStringLiteral("lblCreated"))->setVisible(!fNewQuestion);
    findChild<QLabel *>(QStringLiteral("lblChanged"))->setVisible(!fNewQuestion);
    set("chkExport", d.QuestionLabel + QStringLiteral(" is locked for Export"));
    set("chkExam", d.QuestionLabel + QStringLiteral(" is locked for ") + d.ExamLabel);
    set("lblQnSynopsis", d.SynopsisLabel);
    set("lblCourse", d.CourseLabel);
    set("lblSkill", d.SkillLabel);
    set("lblSubject", d.SubjectLabel);
    set("lblObjective", d.ObjectiveLabel);
    set("lblCrossRef", d.CrossRefLabel);
    for (const char *name : {"chkQnOmit", "chkMTFOmit"}) {
        set(name, d.OmitLabel);
        findChild<QWidget *>(QString::fromLatin1(name))->setVisible(!d.OmitLabel.isEmpty());
    }
    for (const char *name : {"lblAnswer", "lblMTFCorrectResponse", "lblSTFAnswer", "lblEMItemCorrect"})
        set(name, d.CorrectLabel);
    set("lblExamHistory", d.ExamLabel + QStringLiteral(" History"));
    set("lblCategories", d.CategoryLabel);
    set("lblItemCategories", d.CategoryLabel);
    findChild<QWidget *>(QStringLiteral("btnAddItemCategory"))
        ->setToolTip(QStringLiteral("Add ") + d.CategoryLabel + kNotYet);
    findChild<QWidget *>(QStringLiteral("btnDeleteItemCategory"))
        ->setToolTip(QStringLiteral("Delete ") + d.CategoryLabel + kNotYet);
    set("lblLinked", QStringLiteral("Linked ") + d.QuestionLabel + QLatin1Char('s'));
    set("lblRelated", QStringLiteral("Related ") + d.QuestionLabel + QLatin1Char('s'));
    for (const char *name :
         {"lblSCAItemNumbering", "lblMTFItemNumbering", "lblEssayItemNumbering", "lblOSCERespNumbering"})
        set(name, d.ItemLabel + QStringLiteral(" Number Style"));
    set("lblEMItemNumbering", d.OptionLabel + QStringLiteral(" Number Style"));
    set("lblOSCEStationStyle", d.StationLabel + QStringLiteral(" Style"));
    set("lblOSCEQnNumbering", d.QuestLabel + QStringLiteral(" Number Style"));
    set("lblOSCEQnSeparator", d.QuestLabel + QStringLiteral(" Separator"));
    set("lblOSCERespSeparator", d.ItemLabel + QStringLiteral(" Separator"));
    struct {
        const char *Name;
        bool Shown;
        const QString &Label;
    } const review[] = {{"WriterCode", d.ShowWriterCode, d.WriterCodeLabel},
                        {"AccessNo", d.ShowAccessNo, d.AccessNoLabel},
                        {"Stage2Ref", d.ShowStage2Ref, d.Stage2RefLabel},
                        {"ProofReadingQA", d.ShowProofReadingQA, d.ProofReadingQALabel},
                        {"SyllabusQA", d.ShowSyllabusQA, d.SyllabusQALabel},
                        {"StructuralQA", d.ShowStructuralQA, d.StructuralQALabel}};
    for (const auto &r : review) {
        auto *label = findChild<QLabel *>(QStringLiteral("lbl") + QLatin1String(r.Name));
        QWidget *memo = findChild<QWidget *>(QStringLiteral("mem") + QLatin1String(r.Name));
        label->setText(r.Label);
        if (auto *form = qobject_cast<QFormLayout *>(memo->parentWidget()->layout()))
            form->setRowVisible(memo, r.Shown);
    }
    set("lblPersonnel", d.PersonnelLabel);
    set("lblEquipment", d.EquipmentLabel);
    set("rbEMMultipleCorrect", QStringLiteral("Multiple ") + d.CorrectLabel + QLatin1Char('s'));
    set("rbEMSingleCorrect", QStringLiteral("Single ") + d.CorrectLabel);
    findChild<QAction *>(QStringLiteral("mnuTextLabels"))->setChecked(d.ShowButtonText);
    tbQuestion->setToolButtonStyle(d.ShowButtonText ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // Without pictures of their own the tool buttons keep their captions either way.
    if (!d.ShowButtonText)
        tbQuestion->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

// --- page changes ---

void TfrmQuestionEdit::OnPageChanged(int index)
{
    if (fInPageChange || !fLoaded)
        return;
    if (fActiveIndex >= 0 && fActiveIndex != index) {
        const int previous = MainPageControl->currentIndex();
        const bool blocked = MainPageControl->blockSignals(true);
        MainPageControl->setCurrentIndex(fActiveIndex);
        MainPageControlChanging();
        MainPageControl->setCurrentIndex(previous);
        MainPageControl->blockSignals(blocked);
    }
    MainPageControlChange();
}

void TfrmQuestionEdit::MainPageControlChanging()
{
    if (!fLogic || !fLoaded)
        return;
    const int tag = ActiveTag();
    if (tag < 0)
        return;
    fLogic->StoreSheet(fLanguage, tag, CollectValues());
}

void TfrmQuestionEdit::ApplyLayout(const TSheetLayout &layout)
{
    pnlScore->setVisible(layout.ScoreVisible);
    if (!layout.ItemsPage.isEmpty())
        pgcItems->setCurrentWidget(findChild<QWidget *>(layout.ItemsPage));
    for (const QString &name : layout.HiddenPanels)
        if (QWidget *w = findChild<QWidget *>(name))
            w->hide();
    for (const QString &name : layout.ShownPanels)
        if (QWidget *w = findChild<QWidget *>(name))
            w->show();
    findChild<QWidget *>(QStringLiteral("pnlImage"))->setVisible(layout.ImageVisible);
    findChild<QWidget *>(QStringLiteral("pnlKeywords"))->setVisible(layout.KeywordsVisible);
    redQuestion->setVisible(!layout.ImageVisible);
    redQuestion->setEnabled(layout.QuestionEnabled);
    pnlFeedback->setVisible(layout.FeedbackVisible);
    findChild<QWidget *>(QStringLiteral("pnlNegFeedback"))->setVisible(layout.NegFeedbackVisible);
    findChild<QLabel *>(QStringLiteral("lblPosFeedback"))
        ->setText(layout.ModelAnswer ? QStringLiteral("Model Answer") : Defaults->PosFeedbackLabel);
    findChild<QLabel *>(QStringLiteral("lblNegFeedback"))->setText(Defaults->NegFeedbacklabel);
}

void TfrmQuestionEdit::FocusSheetEdit()
{
    if (!isVisible())
        return;
    if (redQuestion->isVisible() && redQuestion->isEnabled())
        redQuestion->setFocus();
    else if (redPosFeedback->isVisible() && redPosFeedback->isEnabled())
        redPosFeedback->setFocus();
}

void TfrmQuestionEdit::MainPageControlChange()
{
    if (!fLogic || !fLoaded)
        return;
    fActiveIndex = MainPageControl->currentIndex();
    QWidget *page = MainPageControl->currentWidget();
    const int tag = TagOf(page);
    for (TOvCustomRichEdit *edit : {redQuestion, redPosFeedback, redNegFeedback})
        edit->DefAttributes().Assign(Defaults->Font);
    if (tag >= 0) {
        // The Question page and every item page show the same panels.
        if (pnlMain->parentWidget() != page) {
            page->layout()->addWidget(pnlMain);
            page->layout()->addWidget(pnlScore);
            static_cast<QBoxLayout *>(page->layout())->setStretchFactor(pnlMain, 1);
            // A moved widget is shown again only from the event loop; show it now, as the page is drawn at once.
            pnlMain->show();
        }
        tabLanguage->setEnabled(tag == 0);
        TEditorValues values = CollectValues();
        for (const QString &name :
             {QStringLiteral("redQuestion"), QStringLiteral("redPosFeedback"), QStringLiteral("redNegFeedback")})
            values.Rich.remove(name);
        TEditorValues sheet;
        sheet.Checks[QStringLiteral("chkSCAHotspots")] = values.Checked(QStringLiteral("chkSCAHotspots"));
        sheet.Indexes = values.Indexes;
        fLogic->LoadSheet(fLanguage, tag, sheet);
        sheet.Indexes.clear();
        sheet.Checks.remove(QStringLiteral("chkSCAHotspots"));
        // A control the page does not load starts empty, so nothing of the previous page shows.
        for (const QString &name :
             {QStringLiteral("redQuestion"), QStringLiteral("redPosFeedback"), QStringLiteral("redNegFeedback")})
            if (!sheet.Rich.contains(name))
                sheet.Rich[name] = QByteArray();
        ApplyValues(sheet);
        const TQuestionStyle qs = CurrentStyle();
        const bool hotspots = values.Checked(QStringLiteral("chkSCAHotspots"));
        ApplyLayout(tag == 0
                        ? QuestionPageLayout(qs, Defaults->ShowFeedback, fReadOnly)
                        : ItemPageLayout(qs, Defaults->ShowFeedback, fReadOnly, hotspots, Defaults->ShowItemKeywords));
        if (tag > 0 && redQuestion->Lines().Count() == 1)
            redQuestion->moveCursor(QTextCursor::End);
        if (tag > 0 && qs == qsExtended)
            if (auto *answer = findChild<QLineEdit *>(QStringLiteral("edtEMItemAnswer")))
                answer->setMaxLength(fValidKeys.MaxLength > 0 ? fValidKeys.MaxLength : 32767);
        FocusSheetEdit();
        fInAnswer = 0;
    } else if (isVisible() && !fReadOnly) {
        const QString name = page->objectName();
        const char *focus = nullptr;
        if (name == QLatin1String("tbsOSCE"))
            focus = "memPersonnel";
        else if (name == QLatin1String("tbsComment"))
            focus = "memComments";
        else if (name == QLatin1String("tbsLinks"))
            focus = "lbxCategories";
        else if (name == QLatin1String("tbsStyle"))
            focus = "edtTime";
        else if (name == QLatin1String("tbsProperties"))
            focus = "edtQnTitle";
        else if (name == QLatin1String("tbsReview")) {
            for (const char *memo : {"memWriterCode", "memAccessNo", "memStage2Ref", "memProofReadingQA",
                                     "memSyllabusQA", "memStructuralQA"})
                if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(memo)); w && w->isVisibleTo(page)) {
                    focus = memo;
                    break;
                }
        } else if (name == QLatin1String("tbsOptions")) {
            for (int n = 1; n <= fOptionsCount; ++n)
                if (auto *label = findChild<QLabel *>(QStringLiteral("lblOption") + QString::number(n)))
                    label->setText(OptionNumberText(n));
        }
        if (focus)
            if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(focus)))
                w->setFocus();
    }
    SetCaptions();
}

bool TfrmQuestionEdit::ChangeLanguageTab(int tab)
{
    if (ActiveTag() != 0 || tab < 0 || tab >= tabLanguage->count())
        return false;
    tabLanguage->setCurrentIndex(tab);
    return tabLanguage->currentIndex() == tab;
}

void TfrmQuestionEdit::OnLanguageTab(int index)
{
    if (!fLoaded || index == fLanguageTab)
        return;
    if (ActiveTag() != 0) {
        // Another text's pages can only be reached from the Question page.
        const bool blocked = tabLanguage->blockSignals(true);
        tabLanguage->setCurrentIndex(fLanguageTab);
        tabLanguage->blockSignals(blocked);
        return;
    }
    MainPageControlChanging();
    fInPageChange = true;
    try {
        fLanguageTab = index;
        fLanguage = fLogic->SheetLanguage(index);
        ShowItemPages();
    } catch (...) {
        fInPageChange = false;
        MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
        throw;
    }
    fInPageChange = false;
    MainPageControl->setCurrentWidget(Page(QStringLiteral("tbsQuestion")));
    MainPageControlChange();
}

// --- storing and OK ---

void TfrmQuestionEdit::StoreForm()
{
    if (fLogic)
        fLogic->StoreFixed(CollectValues());
}

bool TfrmQuestionEdit::ReportFailure(const TValidationFailure &failure, QString &focus)
{
    const int result = MessageDlg(failure.Message, mtInformation, 0, mbRetry | mbIgnore);
    if (result == mrRetry) {
        focus = failure.FocusControl;
        return true;
    }
    return false;
}

bool TfrmQuestionEdit::CheckPictures(const QString &caption, QString &focus)
{
    const TCompressSettings settings = TLargeContentPolicy::Get();
    if (!PictureCheckActive(settings))
        return false;
    bool failed = false;
    const std::pair<TOvCustomRichEdit *, QString> edits[] = {
        {redQuestion, caption + QStringLiteral(": ")},
        {redPosFeedback, caption + QStringLiteral(" feedback: ")},
        {redNegFeedback, caption + QStringLiteral(" negative feedback: ")}};
    for (const auto &[edit, prefix] : edits)
        if (edit->isVisibleTo(this) && !CheckRichEditPictureSize(settings, edit->RichDocument(), prefix)) {
            failed = true;
            focus = edit->objectName();
        }
    return failed;
}

bool TfrmQuestionEdit::ValidateForm()
{
    if (!Defaults->QuestionValidate)
        return true;
    InstallPictureCheckPrompts();
    pnlButtons->setEnabled(false);
    lblButtons->setText(QStringLiteral("       Checking ") + Defaults->QuestionLabel +
                        QStringLiteral(" ... Please Wait."));
    EnableControls(tbQuestion, false);
    DialogService().ProcessEvents();
    bool failed = false;
    QString focus;
    const TQuestionStyle qs = CurrentStyle();
    for (int tab = 0; tab < tabLanguage->count() && !failed; ++tab) {
        ActivatePage(QStringLiteral("tbsQuestion"));
        if (tabLanguage->currentIndex() != tab)
            ChangeLanguageTab(tab);
        if (StyleHasPersonSheets(qs) && tab > 0 && RichStreamIsEmpty(redQuestion->SaveToStream()) &&
            fQuestion->Text(0)) {
            // An empty person sheet starts from the candidate's text.
            redQuestion->LoadFromStream(fQuestion->Text(0)->Text());
            redQuestion->document()->setModified(true);
        }
        while (!failed) {
            const int tag = ActiveTag();
            if (tag < 0)
                break;
            const QString caption = MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&'));
            const TEditorValues values = CollectValues();
            const bool empty = RichStreamIsEmpty(values.Rich.value(QStringLiteral("redQuestion")));
            if (auto f = fLogic->CheckSheet(0, caption, empty, values))
                failed |= ReportFailure(*f, focus);
            failed |= CheckPictures(caption, focus);
            if (tag > 0) {
                TValidationFailure none;
                TEditorValues answers = values;
                if (auto f = fLogic->CheckSheet(tag, caption, false, answers))
                    failed |= ReportFailure(*f, focus);
            }
            if (failed)
                break;
            // Next visible page; past the last item page the walk ends on a fixed page.
            int next = MainPageControl->currentIndex() + 1;
            while (next < MainPageControl->count() && !MainPageControl->isTabVisible(next))
                ++next;
            if (next >= MainPageControl->count())
                break;
            MainPageControl->setCurrentIndex(next);
        }
        if (failed)
            break;
        if (qs == qsSingleCA || qs == qsSingleTF)
            ActivatePage(QStringLiteral("tbsStyle"));
        else if (qs == qsExtended)
            ActivatePage(QStringLiteral("tbsOptions"));
        const TEditorValues values = CollectValues();
        if (auto f = fLogic->CheckStyle(values, fLanguage))
            failed |= ReportFailure(*f, focus);
        if (!failed && qs == qsExtended)
            for (int n = 1; n <= fOptionsCount && !failed; ++n)
                if (auto f = fLogic->CheckOptionText(
                        n, RichStreamIsEmpty(values.Rich.value(QStringLiteral("redOption") + QString::number(n))),
                        values))
                    failed |= ReportFailure(*f, focus);
    }
    MainPageControl->show();
    if (failed && !focus.isEmpty()) {
        if (focus.startsWith(QLatin1String("tbs")) && Page(focus))
            ActivatePage(focus);
        else if (QWidget *w = findChild<QWidget *>(focus)) {
            if (focus.startsWith(QLatin1String("tbs")))
                pgcItems->setCurrentWidget(w);
            w->setFocus();
        }
    }
    pnlButtons->setEnabled(true);
    EnableControls(tbQuestion, true);
    lblButtons->clear();
    SetCaptions();
    return !failed;
}

void TfrmQuestionEdit::btnOKClick()
{
    MainPageControlChanging();
    if (!ValidateForm())
        return;
    MainPageControlChanging();
    StoreForm();
    fLogic->ExtendBankLists();
    done(mrOK);
}

// --- read-only mode and actions ---

void TfrmQuestionEdit::SetEditable(bool editable)
{
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) && qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        if (w == btnOK || w == btnCancel || w == btnHelp || w->objectName() == QLatin1String("cbxStyle"))
            continue;
        const bool editControl = qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
                                 qobject_cast<TOvCustomRichEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                                 qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w) ||
                                 qobject_cast<QSpinBox *>(w) ||
                                 (qobject_cast<QToolButton *>(w) && static_cast<QToolButton *>(w)->isCheckable());
        if (editControl)
            w->setEnabled(editable);
        else if (auto *b = qobject_cast<QPushButton *>(w)) {
            const QString caption = b->text();
            if (caption == QLatin1String("Add") || caption == QLatin1String("Edit") ||
                caption == QLatin1String("Delete"))
                b->setEnabled(editable);
        }
    }
    // Commands that are not built yet stay visible but disabled.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->property("NotYet").toBool())
            w->setEnabled(false);
    auto *exam = findChild<QCheckBox *>(QStringLiteral("chkExam"));
    auto *exported = findChild<QCheckBox *>(QStringLiteral("chkExport"));
    const QString title = QString::number(fQuestion ? fQuestion->Number() : 0) + QStringLiteral(" - ") +
                          (fQuestion ? fQuestion->Title() : QString());
    if (fCanUnlock) {
        exam->setEnabled(true);
        exported->setEnabled(true);
        btnOK->setVisible(true);
        btnCancel->setText(QStringLiteral("&Cancel"));
        setWindowTitle(Defaults->QuestionLabel + QLatin1Char(' ') + title);
    } else {
        exam->setEnabled(false);
        exported->setEnabled(false);
        btnOK->setVisible(editable);
        if (editable) {
            setWindowTitle(Defaults->QuestionLabel + QLatin1Char(' ') + title);
            btnCancel->setText(QStringLiteral("&Cancel"));
        } else {
            setWindowTitle(QStringLiteral("View ") + Defaults->QuestionLabel + QLatin1Char(' ') + title);
            btnCancel->setText(QStringLiteral("&Close"));
        }
    }
    SetCaptions();
}

void TfrmQuestionEdit::SetCaptions()
{
    if (!fLoaded || !fLogic)
        return;
    const TDefaults &d = *Defaults;
    const TQuestionStyle qs = CurrentStyle();
    const int tag = ActiveTag();
    const bool options = qs == qsExtended && MainPageControl->currentWidget() == Page(QStringLiteral("tbsOptions"));
    const QString page = MainPageControl->tabText(MainPageControl->currentIndex()).remove(QLatin1Char('&'));
    const int items = fLogic->ItemCount(fLanguage);
    QWidget *focused = focusWidget();
    const int option = focused && focused->objectName().startsWith(QLatin1String("redOption")) ? TagOf(focused) : 0;
    const QString optionText = OptionNumberText(option);
    const bool active = focused != nullptr;
    const QString view = fReadOnly ? QStringLiteral("View ") : QStringLiteral("Edit ");
    auto act = [this](const char *name) { return fActions.value(QString::fromLatin1(name)); };
    // The item, option, document and station commands come with their own dialogs: they show where they will be,
    // and tell that they are not available yet.
    auto later = [](QAction *a, bool visible, const QString &hint) {
        a->setVisible(visible);
        a->setEnabled(false);
        a->setToolTip((hint.isEmpty() ? a->text().remove(QLatin1Char('&')) : hint) + kNotYet);
    };
    QString hint;
    if (tag >= 0)
        hint = qs == qsOSCE ? QStringLiteral("Add ") + d.QuestLabel + QStringLiteral(" to ") + d.StationLabel
                            : QStringLiteral("Add ") + d.ItemLabel + QStringLiteral(" to ") + d.QuestionLabel;
    else if (options)
        hint = QStringLiteral("Add ") + d.OptionLabel + QStringLiteral(" to ") + d.QuestionLabel;
    later(act("actAddItem"), fHasItems, hint);
    hint.clear();
    if (active && tag > 0)
        hint = QStringLiteral("Delete ") + page;
    else if (active && options && option > 0)
        hint = QStringLiteral("Delete ") + d.OptionLabel + QLatin1Char(' ') + optionText;
    later(act("actDeleteItem"), fHasItems, hint);
    hint.clear();
    if (active && tag > 1)
        hint = QStringLiteral("Move ") + page + QStringLiteral(" up the list");
    else if (active && options && option > 1)
        hint = QStringLiteral("Move ") + d.OptionLabel + QLatin1Char(' ') + optionText + QStringLiteral(" up the list");
    later(act("actMoveLeft"), fHasItems, hint);
    hint.clear();
    if (active && tag > 0 && tag < items)
        hint = QStringLiteral("Move ") + page + QStringLiteral(" down the list");
    else if (active && options && option > 0 && option < fOptionsCount)
        hint =
            QStringLiteral("Move ") + d.OptionLabel + QLatin1Char(' ') + optionText + QStringLiteral(" down the list");
    later(act("actMoveRight"), fHasItems, hint);

    QAction *edit = act("actEdit");
    const bool canEdit = !fReadOnly && (tag >= 0 || (options && option > 0));
    edit->setEnabled(canEdit);
    if (tag >= 0)
        edit->setToolTip(QStringLiteral("Edit ") + page +
                         (fInAnswer > 0 && StyleUsesModelAnswer(qs) ? QStringLiteral(" Model Answer")
                          : fInAnswer == 1                          ? QLatin1Char(' ') + d.PosFeedbackLabel
                          : fInAnswer == 2                          ? QLatin1Char(' ') + d.NegFeedbacklabel
                                                                    : QStringLiteral(" Text")));
    else if (options && option > 0)
        edit->setToolTip(QStringLiteral("Edit ") + d.OptionLabel + QLatin1Char(' ') + optionText +
                         QStringLiteral(" Text"));

    hint.clear();
    if (tag == 0)
        hint = view + d.QuestLabel + QStringLiteral(" Special ") + d.ItemLabel + QLatin1Char('s');
    else if (tag > 0)
        hint = qs == qsOSCE ? view + d.QuestLabel + QLatin1Char(' ') + d.ItemLabel + QLatin1Char('s')
                            : view + d.ItemLabel + QStringLiteral(" Responses");
    later(act("actEditResponses"), qs == qsExtended || qs == qsOSCE, hint);
    later(act("actBorders"), qs == qsOSCE, tag >= 0 ? view + page + QStringLiteral(" Borders") : QString());
    later(act("actScores"), qs == qsOSCE, tag > 0 ? view + page + QStringLiteral(" Scores") : QString());
    act("actVarel")->setVisible(false);
    later(act("actPrint"), true,
          QStringLiteral("Print ") + d.QuestionLabel +
              (fHasItems ? QStringLiteral(" and ") + d.ItemLabel + QStringLiteral(" Text") : QString()));
    later(act("actPreview"), true, QString());
    for (const char *name : {"actOpenDocument", "actPrintDocument", "actNewDocument", "actRemoveDocument"})
        later(act(name), true, QString());
    for (QAction *a : tbQuestion->actions())
        if (a->isSeparator() && a->objectName() == QLatin1String("tbs1"))
            a->setVisible(fHasItems);
    findChild<QAction *>(QStringLiteral("mnuMoveLeft"))
        ->setText(options ? QStringLiteral("&Up") : QStringLiteral("&Left"));
    findChild<QAction *>(QStringLiteral("mnuMoveRight"))
        ->setText(options ? QStringLiteral("&Down") : QStringLiteral("&Right"));
    if (auto *b = findChild<QPushButton *>(QStringLiteral("btnBorders")))
        b->setText(d.StationLabel + QStringLiteral(" Settings"));
    if (auto *c = findChild<QCheckBox *>(QStringLiteral("chkOSCEDoubleStation")))
        c->setText(QStringLiteral("Double ") + d.StationLabel);
    redQuestion->SetEditorCaption(QStringLiteral("Edit ") + page + QStringLiteral(" Text"));
    redPosFeedback->SetEditorCaption(StyleUsesModelAnswer(qs)
                                         ? QStringLiteral("Edit ") + page + QStringLiteral(" Model Answer")
                                         : QStringLiteral("Edit ") + page + QLatin1Char(' ') + d.PosFeedbackLabel);
    redNegFeedback->SetEditorCaption(QStringLiteral("Edit ") + page + QLatin1Char(' ') + d.NegFeedbacklabel);
    for (const char *name : {"btnSCALayout", "btnMTFLayout", "btnSTFLayout", "chkSCAHotspots"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->hide();
    if (auto *spin = findChild<QSpinBox *>(QStringLiteral("speResponses")))
        spin->setEnabled(!fReadOnly && spin->value() == 0);
    for (const char *name : {"rbTrue", "rbFalse", "edtMarks"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->setEnabled(!fReadOnly);
    if (QWidget *item = findChild<QWidget *>(QStringLiteral("tbsOSCEItem"))) {
        const bool responses = !fReadOnly && findChild<QSpinBox *>(QStringLiteral("speResponses"))->value() == 0;
        EnableControls(item, !fReadOnly);
        findChild<QSpinBox *>(QStringLiteral("speResponses"))->setEnabled(responses);
    }
    if (auto *add = findChild<QPushButton *>(QStringLiteral("btnAdd"))) {
        const bool statsStyle =
            qs == qsSingleCA || qs == qsMultipleCA || qs == qsMultipleTF || qs == qsSingleTF || qs == qsExtended;
        add->setEnabled(false);
        add->setToolTip(statsStyle ? QStringLiteral("Add statistics") + kNotYet
                                   : QStringLiteral("No statistics are entered for this style"));
    }
}
