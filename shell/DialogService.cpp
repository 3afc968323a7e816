/*
 * Puts message boxes, input prompts and file choices on screen through Qt and turns the outcome
 * into the program's own modal results. Callers reach it through DialogService(), which hands out
 * the installed service or, when gService is null, one shared TQtDialogService. The two Build
 * functions only assemble a box, while MessageDlg and InputQuery run it and read the answer from
 * what the builder left there: the "modalResult" property on a button, the object name "edtInput"
 * on the edit. Builder and reader must therefore change together.
 */
#include "shell/DialogService.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>

namespace
{

// Null means the real service. The pointer is not owned, so an installed service must outlive its
// use here.
IDialogService *gService = nullptr;

struct ButtonInfo {
    TMsgDlgBtn Button;
    const char *Caption;
    QMessageBox::ButtonRole Role;
};

// In the class library's order, which is the order the buttons appear in.
const ButtonInfo kButtons[] = {
    {mbYes, "&Yes", QMessageBox::YesRole},          {mbNo, "&No", QMessageBox::NoRole},
    {mbOK, "OK", QMessageBox::AcceptRole},          {mbCancel, "Cancel", QMessageBox::RejectRole},
    {mbAbort, "&Abort", QMessageBox::RejectRole},   {mbRetry, "&Retry", QMessageBox::AcceptRole},
    {mbIgnore, "&Ignore", QMessageBox::AcceptRole}, {mbAll, "&All", QMessageBox::YesRole},
    {mbNoToAll, "N&o to All", QMessageBox::NoRole}, {mbYesToAll, "Yes to &All", QMessageBox::YesRole},
    {mbHelp, "&Help", QMessageBox::HelpRole},       {mbClose, "&Close", QMessageBox::RejectRole},
};

// Message texts are built with CR LF line ends; a label would show the CR as a blank line.
QString DisplayText(const QString &text)
{
    // The pair is replaced first: with the steps swapped, "a\r\nb" would become "a\n\nb" and show
    // an empty line.
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

} // namespace

// mbHelp and mbNone fall through to mrNone. A button added to kButtons needs a case here too, or
// pressing it reports 0.
int ModalResultOfButton(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOK;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbClose:
        return mrClose;
    default:
        return mrNone;
    }
}

// Yes with No gives Yes; Abort, Retry and Ignore give Retry. Retry is also the answer when the set
// lacks it, for example for Close alone; BuildMessageBox then matches no button and names no
// default.
TMsgDlgBtn DefaultButtonFor(TMsgDlgButtons buttons)
{
    if (buttons.testFlag(mbOK))
        return mbOK;
    if (buttons.testFlag(mbYes))
        return mbYes;
    return mbRetry;
}

// OK is returned even when the set lacks it, and BuildMessageBox then names no escape button
// itself.
TMsgDlgBtn CancelButtonFor(TMsgDlgButtons buttons)
{
    if (buttons.testFlag(mbCancel))
        return mbCancel;
    if (buttons.testFlag(mbNo))
        return mbNo;
    return mbOK;
}

QString MessageCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    default:
        return QApplication::applicationDisplayName();
    }
}

// Measures the caption as the desktop is expected to show it, joined to the program's name and in
// bold, then adds a fixed allowance: a text 200 pixels wide asks for 296.
int TitleBarWidth(const QWidget &window, const QString &caption)
{
    QString title = caption;
    if (!QGuiApplication::applicationDisplayName().isEmpty())
        title += QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    QFont titleFont = window.font();
    titleFont.setBold(true);
    constexpr int kTitleBarFurniture = 96;
    return QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarFurniture;
}

// Walks the text in pairs of caption and masks, so a last part without a partner is dropped. "Text
// files|*.txt;*.log|All files|*.*" has four parts and becomes "Text files (*.txt *.log);;All files
// (*)".
QString QtFilterFromDelphi(const QString &filter)
{
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" in a filter means every file, also files without an extension.
        masks.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        // A description that shows its patterns already ("PDF (*.pdf)") shows them once, as they match.
        QString description = parts[i];
        // Matches only a closing bracket group that contains an asterisk: "PDF (*.pdf)" loses its
        // group, "Pictures (all)" keeps it.
        static const QRegularExpression shown(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)\\s*$"));
        description.remove(shown);
        // Both values go into one arg call, so a "%1" or "%2" inside a description is not taken
        // for a placeholder.
        result << QStringLiteral("%1 (%2)").arg(description, masks);
    }
    return result.join(QStringLiteral(";;"));
}

// --- the real service ------------------------------------------------------------------------------------------

std::unique_ptr<QMessageBox> TQtDialogService::BuildMessageBox(const TMessageRequest &request)
{
    auto box = std::make_unique<QMessageBox>(request.Owner);
    box->setObjectName(QStringLiteral("MessageBox"));
    box->setWindowTitle(request.Title.isEmpty() ? MessageCaption(request.Type) : request.Title);
    box->setText(DisplayText(request.Text));
    switch (request.Type) {
    case mtWarning:
        box->setIcon(QMessageBox::Warning);
        break;
    case mtError:
        box->setIcon(QMessageBox::Critical);
        break;
    case mtInformation:
        box->setIcon(QMessageBox::Information);
        break;
    case mtConfirmation:
        box->setIcon(QMessageBox::Question);
        break;
    default:
        box->setIcon(QMessageBox::NoIcon);
        break;
    }
    const TMsgDlgBtn defaultButton =
        request.DefaultButton == mbNone ? DefaultButtonFor(request.Buttons) : request.DefaultButton;
    const TMsgDlgBtn cancelButton = CancelButtonFor(request.Buttons);
    // Only buttons in the request are added, and default and escape are set as each one passes,
    // since Qt needs the button object for both.
    for (const ButtonInfo &info : kButtons) {
        if (!request.Buttons.testFlag(info.Button))
            continue;
        // The request can replace the caption but not the result: mbYes shown as "&Save" still
        // gives mrYes (6).
        const QString caption = request.Captions.value(info.Button, QString::fromLatin1(info.Caption));
        QPushButton *button = box->addButton(caption, info.Role);
        button->setProperty("modalResult", ModalResultOfButton(info.Button));
        // The name follows the caption shown, without ampersands and spaces: "N&o to All" gives
        // btnNotoAll, and "&Save" gives btnSave. Changing a caption therefore changes the name a
        // lookup needs.
        button->setObjectName(
            QStringLiteral("btn%1").arg(QString(caption).remove(QLatin1Char('&')).remove(QLatin1Char(' '))));
        if (info.Button == defaultButton)
            box->setDefaultButton(button);
        if (info.Button == cancelButton)
            box->setEscapeButton(button);
    }
    // The box sizes itself to its text; a short text under a longer title would cut the title, so the layout gets
    // a strut as wide as the title bar needs.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(
            new QSpacerItem(TitleBarWidth(*box, box->windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

// The value of exec is ignored because for custom buttons it is not one of the modal results; the
// property set by BuildMessageBox is. Without a clicked button the answer counts as Cancel.
int TQtDialogService::MessageDlg(const TMessageRequest &request)
{
    std::unique_ptr<QMessageBox> box = BuildMessageBox(request);
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    if (!clicked)
        return mrCancel;
    return clicked->property("modalResult").toInt();
}

// Lays the dialog out by hand from top to bottom, each position derived from the height of the
// part above, so a longer prompt pushes the edit and buttons down.
std::unique_ptr<QDialog> TQtDialogService::BuildInputDialog(const TInputRequest &request)
{
    auto dialog = std::make_unique<QDialog>(request.Owner);
    dialog->setObjectName(QStringLiteral("InputQuery"));
    dialog->setWindowTitle(request.Caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    const QFontMetrics metrics(dialog->font());
    // Room for the whole title keeps the caption readable.
    // A prompt of several lines is as wide as its widest line.
    int promptWidth = 0;
    for (const QString &line : request.Prompt.split(QLatin1Char('\n')))
        promptWidth = std::max(promptWidth, metrics.horizontalAdvance(line));
    // The widest need wins. The 16 is a margin of 8 on each side: a prompt of 300 pixels asks for
    // 316, which leaves the label exactly 300.
    const int clientWidth = std::max({240, TitleBarWidth(*dialog, request.Caption), promptWidth + 16});
    auto *label = new QLabel(request.Prompt, dialog.get());
    label->setObjectName(QStringLiteral("lblPrompt"));
    label->setWordWrap(true);
    label->setGeometry(8, 8, clientWidth - 16, label->heightForWidth(clientWidth - 16));
    auto *edit = new QLineEdit(request.Text, dialog.get());
    edit->setObjectName(QStringLiteral("edtInput"));
    edit->setMaxLength(255);
    // The pattern also matches nothing at all, so a caller can get an empty text back even with
    // DigitsOnly.
    if (request.DigitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    if (request.Masked)
        edit->setEchoMode(QLineEdit::Password);
    // QRect's bottom is the last row inside the label, hence the 1 before the gap of 5: a label 16
    // high at 8 ends at row 23, and the edit starts at 29.
    const int editTop = label->geometry().bottom() + 1 + 5;
    edit->setGeometry(8, editTop, clientWidth - 16, edit->sizeHint().height());
    edit->selectAll();
    const int buttonTop = editTop + edit->height() + 15;
    auto *ok = new QPushButton(QStringLiteral("&OK"), dialog.get());
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    // At the minimum width of 240, OK covers 64 to 144 and Cancel starts at 152, which leaves 8
    // between them and 8 at the right edge.
    ok->setGeometry(clientWidth - 176, buttonTop, 80, 24);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), dialog.get());
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(clientWidth - 88, buttonTop, 80, 24);
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), [d = dialog.get()] { d->done(mrOK); });
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), [d = dialog.get()] { d->done(mrCancel); });
    dialog->setFixedSize(clientWidth, buttonTop + 24 + 13);
    // Centres on the primary screen's area free of task bars, not over the owner.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dialog->move(area.left() + (area.width() - dialog->width()) / 2,
                     area.top() + (area.height() - dialog->height()) / 2);
    }
    edit->setFocus();
    return dialog;
}

bool TQtDialogService::InputQuery(const TInputRequest &request, QString &text)
{
    std::unique_ptr<QDialog> dialog = BuildInputDialog(request);
    // Cancel ends with 2, and Escape or the title bar's close button with 0. Both differ from
    // mrOK, so the caller's text stays untouched.
    if (dialog->exec() != mrOK)
        return false;
    text = dialog->findChild<QLineEdit *>(QStringLiteral("edtInput"))->text();
    return true;
}

TFileAnswer TQtDialogService::ChooseFile(const TFileRequest &request)
{
    QFileDialog dialog(request.Owner, request.Title, request.InitialDir, request.Filter);
    switch (request.Kind) {
    case TFileDialogKind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile also accepts a typed name that does not exist, so a caller opening a single file
        // must be ready for a missing one.
        dialog.setFileMode(request.AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
        break;
    case TFileDialogKind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting by default, so the request has to switch the question off.
        if (!request.OverwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case TFileDialogKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!request.DefaultExt.isEmpty())
        dialog.setDefaultSuffix(request.DefaultExt);
    // The index counts from 1: 2 selects offered.at(1). One out of range leaves Qt's own
    // selection.
    if (const QStringList offered = dialog.nameFilters();
        request.FilterIndex >= 1 && request.FilterIndex <= offered.size())
        dialog.selectNameFilter(offered.at(request.FilterIndex - 1));
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    TFileAnswer answer;
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    answer.Accepted = true;
    answer.Files = dialog.selectedFiles();
    const QStringList filters = dialog.nameFilters();
    // Back to counting from 1. A filter not found gives -1 + 1 = 0, which is raised to 1.
    answer.FilterIndex = std::max(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return answer;
}

int TQtDialogService::ExecDialog(QDialog &dialog)
{
    return dialog.exec();
}

void TQtDialogService::ShowModeless(QWidget &window)
{
    window.show();
    window.raise();
}

// Handlers run inside this call, so the state of a long operation must be consistent before it is
// made.
void TQtDialogService::ProcessEvents()
{
    QCoreApplication::processEvents();
}

// The pointer is tested on each call, so a newly installed service takes effect at the next call,
// but a reference kept from earlier still means the old one.
IDialogService &DialogService()
{
    static TQtDialogService real;
    return gService ? *gService : real;
}

// Returning the previous pointer lets installations nest, provided they are undone in reverse
// order.
IDialogService *SetDialogService(IDialogService *service)
{
    IDialogService *previous = gService;
    gService = service;
    return previous;
}
