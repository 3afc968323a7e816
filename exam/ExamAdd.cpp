/*
 * A dialog that turns either a list of numbers, one a line, or a first and a last number into the
 * list of examinations to add. Two radio buttons choose the way, ChoiceChanged enables the
 * matching boxes, and Numbers reads just the chosen ones after the dialog closes. Key filters hold
 * back most wrong typing, but the parsing functions decide in the end what counts as a number.
 */
#include "exam/ExamAdd.h"

#include "bankui/NumberKeyFilter.h"
#include "data/Defaults.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

namespace
{

// The number box of several lines takes digits, Backspace and Enter only, like the single-line boxes.
class TDigitLinesFilter : public QObject
{
public:
    using QObject::QObject;
    // Returning true swallows the key. Keys without text, such as the arrows, and combinations
    // with Ctrl pass, so pasting can still bring in other characters; ExamNumbersFromLines skips
    // lines that are not numbers.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
            key->key() == Qt::Key_Enter || (key->modifiers() & Qt::ControlModifier))
            return false;
        return !(text.size() == 1 && text[0].isDigit());
    }
};

// Spaces around the number are allowed. Empty text, other characters and values too large for an
// int give false.
bool WholeNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

QList<int> ExamNumbersFromLines(const QString &lines)
{
    QList<int> numbers;
    // "\r\n" comes first in the pattern so that it counts as one line end. The lines "12", "x" and
    // " 7 " give 12 and 7; repeated numbers are kept.
    for (const QString &line : lines.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        int n = 0;
        if (WholeNumber(line, n))
            numbers << n;
    }
    return numbers;
}

QList<int> ExamNumbersFromRange(const QString &first, const QString &last)
{
    int from = 0, to = 0;
    QList<int> numbers;
    if (!WholeNumber(first, from) || !WholeNumber(last, to) || to < from)
        return numbers;
    // A range wider than any examination list would only hang the window.
    if (qint64(to) - from > 99999)
        to = from + 99999;
    // Both ends are included. With the cap above, 1 to 200000 yields 1 to 100000.
    for (int n = from; n <= to; ++n)
        numbers << n;
    return numbers;
}

TfrmAddExam::TfrmAddExam(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmAddExam"));
    setWindowTitle(QStringLiteral("Add Exams to Manifest"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    rbNumbers = build.Radio(QStringLiteral("rbNumbers"), QStringLiteral("Exam Numbers"));
    rbRange = build.Radio(QStringLiteral("rbRange"), QStringLiteral("First Exam"));
    memNumbers = build.Memo(QStringLiteral("memNumbers"));
    // The memo is the filter's parent and deletes it.
    memNumbers->installEventFilter(new TDigitLinesFilter(memNumbers));
    edtFirst = build.Edit(QStringLiteral("edtFirst"));
    edtLast = build.Edit(QStringLiteral("edtLast"));
    // Eight digits at most, so a number typed here fits in an int.
    for (QLineEdit *edit : {edtFirst, edtLast}) {
        edit->setMaxLength(8);
        TNumberKeyFilter::Install(edit, TNumberKeyFilter::nkInteger);
    }
    auto *lblLast = build.Label(QStringLiteral("lblLast"));
    grid->addWidget(rbNumbers, 0, 0);
    grid->addWidget(memNumbers, 1, 0, 1, 2);
    grid->addWidget(rbRange, 2, 0);
    grid->addWidget(edtFirst, 2, 1);
    grid->addWidget(lblLast, 3, 0);
    grid->addWidget(edtLast, 3, 1);
    layout->addLayout(grid);
    fraButtons = new TfraButtons(this);
    layout->addWidget(fraButtons);
    rbNumbers->setChecked(true);
    // One connection is enough: the two buttons exclude each other, so rbNumbers toggles whichever
    // of them is clicked.
    connect(rbNumbers, &QRadioButton::toggled, this, &TfrmAddExam::ChoiceChanged);
    ChoiceChanged();
}

void TfrmAddExam::showEvent(QShowEvent *event)
{
    TfrmBaseDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example on restoring a minimized
    // window; captions and focus are then left as they are.
    if (event->spontaneous())
        return;
    const QString exam = Defaults->ExamLabel;
    rbNumbers->setText(exam + QStringLiteral(" Numbers"));
    rbRange->setText(QStringLiteral("First ") + exam);
    if (auto *last = findChild<QLabel *>(QStringLiteral("lblLast")))
        last->setText(QStringLiteral("Last ") + exam);
    ChoiceChanged();
}

// Enabling comes before setting the focus, because a disabled box cannot take it.
void TfrmAddExam::ChoiceChanged()
{
    const bool list = rbNumbers->isChecked();
    memNumbers->setEnabled(list);
    edtFirst->setEnabled(!list);
    edtLast->setEnabled(!list);
    if (list)
        memNumbers->setFocus();
    else
        edtFirst->setFocus();
}

QList<int> TfrmAddExam::Numbers() const
{
    return rbNumbers->isChecked() ? ExamNumbersFromLines(memNumbers->toPlainText())
                                  : ExamNumbersFromRange(edtFirst->text(), edtLast->text());
}
