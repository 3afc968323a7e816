/*
 * Shows a parsed exchange file as a header line and a chain of lists, where selecting a row in one
 * list fills the next. LoadFromBytes keeps the parsed file in fView, empties the lists and fills
 * the first two; the selection handlers fill the rest from fView. A row carries the index of its
 * record, and fExam and fQuestion remember the path chosen so far, so the handlers go back to the
 * parsed records and not to cell texts. Columns come from the captions of the fields being added,
 * which lets records of different kinds share the same list code.
 */
#include "exchange/delivery/FCtoTHPreview.h"

#include "shell/DialogService.h"
#include "shell/FormBuilder.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Both roles are stored on column 0 of a row. The offset is also a gate: the selection handlers
// ignore a row whose offset is not above 0.
constexpr int IndexRole = Qt::UserRole;
constexpr int OffsetRole = Qt::UserRole + 1;

QTreeWidget *ListView(QWidget *parent, const char *name, bool gridLines)
{
    auto *lv = TFormBuilder(parent).Make<QTreeWidget>(QLatin1String(name));
    lv->setRootIsDecorated(false);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setAlternatingRowColors(gridLines);
    lv->setHeaderLabels({});
    lv->setColumnCount(0);
    lv->header()->setMinimumSectionSize(50);
    return lv;
}

// QTreeWidget::clear removes the rows but leaves the headings. Keeping them, with columns false,
// lets rows with the same fields reuse the columns and their widths.
void ClearList(QTreeWidget *lv, bool columns)
{
    lv->clear();
    if (columns) {
        lv->setColumnCount(0);
        lv->setHeaderLabels({});
    }
}

// The column of that caption (compared without case), added at the end when there is none.
int Column(QTreeWidget *lv, const QString &caption)
{
    QTreeWidgetItem *header = lv->headerItem();
    for (int c = 0; c < lv->columnCount(); ++c)
        if (header->text(c).compare(caption, Qt::CaseInsensitive) == 0)
            return c;
    const int c = lv->columnCount();
    lv->setColumnCount(c + 1);
    header->setText(c, caption);
    return c;
}

// One row of the values under their columns; the row keeps its index and the offset of its record.
QTreeWidgetItem *AddRow(QTreeWidget *lv, const QList<QPair<QString, QString>> &values, int index, qint64 offset)
{
    // The row is filled before it joins the list, which then owns it. Cells are placed by caption,
    // so a row that lacks a field leaves that column blank.
    auto *row = new QTreeWidgetItem;
    for (const auto &[caption, value] : values)
        row->setText(Column(lv, caption), value);
    if (offset > 0)
        row->setText(Column(lv, QStringLiteral("Offset")), QString::number(offset));
    row->setData(0, IndexRole, index);
    row->setData(0, OffsetRole, offset);
    lv->addTopLevelItem(row);
    return row;
}

void FitColumns(QTreeWidget *lv)
{
    for (int c = 0; c < lv->columnCount(); ++c)
        lv->resizeColumnToContents(c);
}

// Sets the style record's captions apart from the question record's. Both hold an ExamQnNo in an
// export file; under one caption they would share a column and the later value would replace the
// first.
QString StyleSuffix(int style)
{
    return QLatin1Char(' ') + ExchangeStyleName(style);
}

} // namespace

TfrmFCtoTHPreview::TfrmFCtoTHPreview(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmFCtoTHPreview"));
    setWindowTitle(QStringLiteral("Import Preview"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    auto *header = build.Group(QStringLiteral("grpHeader"), QStringLiteral("Header"));
    auto *headerRow = new QHBoxLayout(header);
    const TFormBuilder inHeader(header);
    auto edit = [&inHeader, headerRow](const char *name, const QString &caption, int stretch) {
        headerRow->addWidget(inHeader.Label(QString(), caption));
        QLineEdit *e = inHeader.Edit(QLatin1String(name));
        e->setReadOnly(true);
        headerRow->addWidget(e, stretch);
        return e;
    };
    edPurpose = edit("edPurpose", QStringLiteral("Purpose"), 1);
    edVersion = edit("edVersion", QStringLiteral("Version"), 0);
    edSpare = edit("edSpare", QStringLiteral("Spare"), 3);
    layout->addWidget(header);
    lvExams = ListView(this, "lvExams", false);
    lvQuestions = ListView(this, "lvQuestions", true);
    lvItems = ListView(this, "lvItems", true);
    lvResponses = ListView(this, "lvResponses", true);
    splResponses = build.Make<QSplitter>(QStringLiteral("splResponses"), Qt::Vertical);
    splResponses->addWidget(lvExams);
    splResponses->addWidget(lvQuestions);
    splResponses->addWidget(lvItems);
    splResponses->addWidget(lvResponses);
    splResponses->setStretchFactor(1, 3);
    layout->addWidget(splResponses, 1);
    lvResponses->hide();
    lblStopped = build.Label(QStringLiteral("lblStopped"));
    lblStopped->setWordWrap(true);
    lblStopped->hide();
    layout->addWidget(lblStopped);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = build.Button(QStringLiteral("btnOK"), QStringLiteral("&OK"), TFormBuilder::adOnFocus);
    ok->setDefault(true);
    auto *cancel = build.Button(QStringLiteral("btnCancel"), QStringLiteral("&Cancel"), TFormBuilder::adOnFocus);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The signal also arrives with a null item when a list with a current row is cleared, so each
    // handler tests for null before reading the row.
    connect(lvExams, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { lvExamsSelectItem(item); });
    connect(lvQuestions, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { lvQuestionsSelectItem(item); });
    connect(lvItems, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { lvItemsSelectItem(item); });
    setWindowState(Qt::WindowMaximized);
}

bool TfrmFCtoTHPreview::LoadFromStream(QIODevice &stream)
{
    stream.seek(0);
    return LoadFromBytes(stream.readAll());
}

bool TfrmFCtoTHPreview::LoadFromBytes(const QByteArray &bytes)
{
    // The old rows hold indices into the previous view, so the remembered selection is reset and
    // the lists are emptied before anything of the new view is shown. The dialog can thus load one
    // file after another.
    fView = ReadExchangeFile(bytes);
    fLastStyle = -1;
    fExam = fQuestion = -1;
    for (QTreeWidget *lv : {lvExams, lvQuestions, lvItems, lvResponses})
        ClearList(lv, true);
    lvResponses->hide();
    // A purpose of exactly 8 bytes is the sign that a header was read. Without it the version box
    // stays blank instead of showing the struct's default of 1.
    const bool haveHeader = fView.Header.Purpose.size() == 8;
    edPurpose->setText(haveHeader ? QString::fromLatin1(fView.Header.Purpose) : QString());
    edVersion->setText(haveHeader ? QString::number(fView.Header.Version) : QString());
    // The replacement works in place, so a copy is changed and the view keeps the bytes as read.
    // Spare bytes that are all zero show as an empty box.
    QByteArray spare = fView.Header.Spare;
    edSpare->setText(QString::fromLatin1(spare.replace('\0', QByteArray())));
    if (!fView.Valid) {
        if (haveHeader)
            MessageDlg(QStringLiteral("Unknown format: ") + QString::fromLatin1(fView.Header.Purpose), mtWarning, 0,
                       mbOK);
        return false;
    }
    ShowExams();
    // A file that breaks off still counts as loaded, and the reason is shown below the lists. With
    // FailedQuestion 12 the text starts with "Error loading Question 12. " and the reason follows.
    if (!fView.Stopped.isEmpty()) {
        QString text = fView.Stopped;
        if (fView.FailedQuestion > 0)
            text = QStringLiteral("Error loading Question %1. ").arg(fView.FailedQuestion) + text;
        lblStopped->setText(text);
        lblStopped->show();
    } else {
        lblStopped->hide();
    }
    return true;
}

void TfrmFCtoTHPreview::ShowExams()
{
    for (int e = 0; e < int(fView.Exams.size()); ++e) {
        QList<QPair<QString, QString>> fields = ShownFields(fView.Exams[size_t(e)].Exam);
        // The name and the date lead the row.
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].first == QLatin1String("TestName"))
                fields.move(i, 0);
        // Runs after the name has moved to place 0, so the date can take place 1. Fields TestNo,
        // TestDate, TestName become TestName, TestNo, TestDate and then TestName, TestDate,
        // TestNo.
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].first == QLatin1String("TestDate"))
                fields.move(i, 1);
        QTreeWidgetItem *row = AddRow(lvExams, fields, e, fView.Exams[size_t(e)].Exam.Offset);
        if (fView.Exams[size_t(e)].Failed)
            row->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
    }
    FitColumns(lvExams);
    // The question list shows the last examination read, as the file is read from its start.
    if (!fView.Exams.empty())
        ShowQuestions(int(fView.Exams.size()) - 1);
}

void TfrmFCtoTHPreview::ShowQuestions(int exam)
{
    // fQuestion is only valid within fExam, so both change together. fLastStyle names the style
    // the item columns were built for and returns to -1 when those columns are dropped here.
    fExam = exam;
    fQuestion = -1;
    ClearList(lvQuestions, true);
    ClearList(lvItems, true);
    fLastStyle = -1;
    lvResponses->hide();
    const TViewedExam &e = fView.Exams[size_t(exam)];
    for (int q = 0; q < int(e.Questions.size()); ++q) {
        const TViewedQuestion &question = e.Questions[size_t(q)];
        QList<QPair<QString, QString>> fields = ShownFields(question.Question);
        fields += ShownFields(question.StyleRecord, StyleSuffix(question.Style));
        AddRow(lvQuestions, fields, q, question.Question.Offset);
    }
    FitColumns(lvQuestions);
}

void TfrmFCtoTHPreview::lvExamsSelectItem(QTreeWidgetItem *item)
{
    if (!item || item->data(0, OffsetRole).toLongLong() <= 0)
        return;
    const int exam = item->data(0, IndexRole).toInt();
    if (exam != fExam)
        ShowQuestions(exam);
}

void TfrmFCtoTHPreview::lvQuestionsSelectItem(QTreeWidgetItem *item)
{
    if (!item || fExam < 0 || item->data(0, OffsetRole).toLongLong() <= 0)
        return;
    fQuestion = item->data(0, IndexRole).toInt();
    const TViewedQuestion &q = fView.Exams[size_t(fExam)].Questions[size_t(fQuestion)];
    // Taken before ClearList, which may drop the columns. Widths are fitted below only when the
    // count has changed, so widths set by hand last while questions of one style are browsed.
    const int columnsBefore = lvItems->columnCount();
    ClearList(lvItems, q.Style != fLastStyle);
    fLastStyle = q.Style;
    lvResponses->hide();
    for (int i = 0; i < int(q.Items.size()); ++i) {
        const TViewedItem &it = q.Items[size_t(i)];
        QList<QPair<QString, QString>> fields = ShownFields(it.Item);
        // The sheet number is taken from the viewed item, not from the shown fields of its record,
        // and goes in as the second value.
        if (it.Item.Kind == rkStatsOSCEItem)
            fields.insert(1, {QStringLiteral("SheetNo"), QString::number(it.SheetNo)});
        // Only a station's items open further, and only they show their offset.
        AddRow(lvItems, fields, i, it.Item.Kind == rkStatsOSCEItem ? it.Item.Offset : 0);
    }
    if (lvItems->columnCount() != columnsBefore)
        FitColumns(lvItems);
}

void TfrmFCtoTHPreview::lvItemsSelectItem(QTreeWidgetItem *item)
{
    // An fQuestion of 0 or above implies a valid fExam, because ShowQuestions resets fQuestion
    // each time it sets fExam.
    if (!item || fQuestion < 0 || item->data(0, OffsetRole).toLongLong() <= 0)
        return;
    const TViewedQuestion &q = fView.Exams[size_t(fExam)].Questions[size_t(fQuestion)];
    const TViewedItem &it = q.Items[size_t(item->data(0, IndexRole).toInt())];
    ClearList(lvResponses, true);
    for (int r = 0; r < int(it.Responses.size()); ++r)
        AddRow(lvResponses, ShownFields(it.Responses[size_t(r)]), r, it.Responses[size_t(r)].Offset);
    FitColumns(lvResponses);
    lvResponses->show();
}
