// The station's controls of the editor, built in one place: its settings on the Style page and its item panel.
#include "bankui/HigherWindows.h"
#include "bankui/editor/Items.h"
#include "bankui/editor/QuestionEdit.h"
#include "bankui/editor/Style.h"
#include "shell/FormBuilder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

// Builds the page without a parent and adds it to pgcQnStyle at the end, which then owns it. The
// widgets carry object names so that other editor code can look them up.
void TQuestionEditStylePage::BuildStationSettings()
{
    // Station
    auto *osce = TFormBuilder::Named(new QWidget, QStringLiteral("tbsOSCEQuestion"));
    auto *f = new QFormLayout(osce);
    auto *stnStyle = TFormBuilder(osce).Combo(QStringLiteral("cbxOSCEStationStyle"));
    // The handler returns while fLoaded is false, so filling this box during loading neither drops
    // nor creates sheets.
    connect(stnStyle, &QComboBox::currentIndexChanged, &fForm, &TfrmQuestionEdit::cbxOSCEStationStyleChange);
    f->addRow(TFormBuilder(osce).Label(QStringLiteral("lblOSCEStationStyle"), QStringLiteral("Station Style")),
              stnStyle);
    AddNumbering(f, osce, QStringLiteral("cbxOSCEQnNumbering"), QStringLiteral("lblOSCEQnNumbering"), QString());
    auto *qsep = TFormBuilder(osce).Edit(QStringLiteral("edtOSCEQnSeparator"));
    qsep->setMaximumWidth(60);
    f->addRow(TFormBuilder(osce).Label(QStringLiteral("lblOSCEQnSeparator"), QStringLiteral("Separator")), qsep);
    AddNumbering(f, osce, QStringLiteral("cbxOSCERespNumbering"), QStringLiteral("lblOSCERespNumbering"), QString());
    auto *rsep = TFormBuilder(osce).Edit(QStringLiteral("edtOSCERespSeparator"));
    rsep->setMaximumWidth(60);
    f->addRow(TFormBuilder(osce).Label(QStringLiteral("lblOSCERespSeparator"), QStringLiteral("Separator")), rsep);
    // The three lists run in the same order with five entries each: edtOSCEPassMark, "Pass Mark"
    // and lblOSCEPassMark are all third. A new score needs an entry in each list.
    AddScores(f, osce,
              {"edtOSCEMaxScore", "edtOSCEWeightedScore", "edtOSCEPassMark", "edtOSCEEbelScore", "edtOSCECCTScore"},
              {"Maximum Score", "Weighted Score", "Pass Mark", "Ebel Score", "CCT Score"},
              {"", "", "lblOSCEPassMark", "", "lblOSCECCTScore"});
    f->addRow(TFormBuilder(osce).Check(QStringLiteral("chkOSCEUsesGrade"), QStringLiteral("Pass mark uses grade")));
    f->addRow(TFormBuilder(osce).Check(QStringLiteral("chkOSCEDoubleStation"), QString()));
    auto *borders = TFormBuilder(osce).Button(QStringLiteral("btnBorders"), QStringLiteral("Station Settings"),
                                              TFormBuilder::adOnFocus);
    // Asked once, when the page is built. If the window is not available the button stays visible
    // but disabled, with a tooltip giving the reason.
    const bool stationSettings = HigherWindows().Available(hwStation);
    borders->setEnabled(stationSettings);
    if (!stationSettings)
        borders->setToolTip(THigherWindows::UnavailableHint(hwStation));
    // Despite the name btnBorders, this opens the station settings; the borders dialog is run by
    // actBordersExecute.
    connect(borders, &QPushButton::clicked, &fForm, &TfrmQuestionEdit::btnBordersClick);
    f->addRow(borders);
    pgcQnStyle->addWidget(osce);
}

void TQuestionEditItemPanel::BuildStationItem()
{
    // Station header (empty) and station item
    AddItemPage(QStringLiteral("tbsOSCEHeader"))->addStretch();
    QHBoxLayout *h = AddItemPage(QStringLiteral("tbsOSCEItem"));
    // The layout's parent widget is the page itself, and the controls below are created as its
    // children.
    QWidget *osce = h->parentWidget();
    h->addWidget(TFormBuilder(osce).Label(QStringLiteral("lblResponse"), QStringLiteral("Responses")));
    auto *responses = TFormBuilder(osce).Make<QSpinBox>(QStringLiteral("speResponses"));
    // 0 is a valid count and leaves the item without responses.
    responses->setRange(0, 9999);
    // The count applies once typed, not digit by digit: the box closes as soon as the item has responses.
    responses->setKeyboardTracking(false);
    // valueChanged also fires when code sets the value, so the handler compares it with the item's
    // own count before acting.
    connect(responses, &QSpinBox::valueChanged, &fForm, &TfrmQuestionEdit::speResponsesChange);
    h->addWidget(responses);
    // Each call makes its own button group, which is exclusive by default. Border style, thickness
    // and line type are thus chosen independently, one from each group.
    auto buttons = [&](std::initializer_list<std::pair<const char *, const char *>> list, bool radio) {
        auto *group = new QButtonGroup(osce);
        for (const auto &[name, caption] : list) {
            QAbstractButton *b =
                radio ? static_cast<QAbstractButton *>(new QRadioButton(QString::fromLatin1(caption), osce))
                      : static_cast<QAbstractButton *>(new QToolButton(osce));
            b->setObjectName(QString::fromLatin1(name));
            b->setText(QString::fromLatin1(caption));
            // Needed for the tool buttons, which are not checkable by default; radio buttons
            // already are.
            b->setCheckable(true);
            group->addButton(b);
            h->addWidget(b);
        }
        h->addSpacing(8);
    };
    // speResponsesChange looks up rbAll by name to decide whether a shortened box must be closed.
    buttons({{"rbNone", "None"}, {"rbAll", "All"}, {"rbEach", "Each"}, {"rbUnderline", "Underline"}}, true);
    buttons({{"btnHairline", "Hair"}, {"btnThin", "Thin"}, {"btnMedium", "Med"}, {"btnThick", "Thick"}}, false);
    buttons({{"btnContinuous", "Solid"}, {"btnDash", "Dash"}, {"btnDot", "Dot"}}, false);
    h->addStretch();
}
