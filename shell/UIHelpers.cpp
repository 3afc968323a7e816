/*
 * Puts small window chores behind plain functions. Questions, warnings and error boxes are built
 * in ShowMessage and answered by the current dialog service, so a scripted service can stand in
 * for the user. An exported file goes from the question in AskOpenExportedFile through the checks
 * of ShellExecuteAndWait to the current launcher. The sizing functions work from the geometry and
 * style at the moment of the call, so a later change of size needs another call.
 */
#include "shell/UIHelpers.h"

#include "shell/DialogService.h"
#include "shell/FileDialog.h"
#include "shell/FormBuilder.h"
#include "shell/ShellLauncher.h"
#include "util/Exceptions.h"
#include "util/OvPathFunctions.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace
{

int ShowMessage(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0)
{
    TMessageRequest request;
    request.Text = text;
    request.Type = type;
    request.Buttons = buttons;
    request.HelpContext = helpContext;
    request.Owner = QApplication::activeWindow();
    return DialogService().MessageDlg(request);
}

QString ExceptionText(const std::exception &error)
{
    if (auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

namespace
{
// Listens on the date box's inner line edit, where the clicks land, and on a left release selects
// the part the cursor is in. It is a child of the box, so fEdit stays valid for as long as the
// filter lives. The event is passed on, so the line edit still handles the release itself.
class TDatePartPicker : public QObject
{
public:
    explicit TDatePartPicker(QDateTimeEdit *edit) : QObject(edit), fEdit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The release comes after the press has put the cursor, and with it the current part, under the mouse.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && fEdit->isEnabled() && !fEdit->isReadOnly())
            fEdit->setSelectedSection(fEdit->currentSection());
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit *fEdit;
};
} // namespace

void PickDatePartOnClick(QDateTimeEdit *edit)
{
    if (!edit)
        return;
    if (auto *line = edit->findChild<QLineEdit *>())
        line->installEventFilter(new TDatePartPicker(edit));
}

namespace
{
// The frame the desktop puts round the window. Until it has framed the window (the first show, before the
// window is mapped) the frame reads as none and the window's position is that of its client area: the frame of
// a window it has framed stands in, else a title bar's height above.
QMargins FrameOf(const QWidget &window)
{
    const auto margins = [](const QWidget &w) {
        const QRect c = w.geometry(), f = w.frameGeometry();
        return QMargins(c.left() - f.left(), c.top() - f.top(), f.right() - c.right(), f.bottom() - c.bottom());
    };
    if (window.frameGeometry() != window.geometry())
        return margins(window);
    QMargins guess(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    // The framed window with the tallest top margin wins. If the style says 24 and the main window
    // has 30 on top and 4 elsewhere, the guess becomes 4, 30, 4, 4; a popup without a frame has 0
    // and does not replace it.
    for (const QWidget *other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible() && margins(*other).top() > guess.top())
            guess = margins(*other);
    return guess;
}
} // namespace

void FitToAvailableScreen(QWidget &window)
{
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QMargins frame = FrameOf(window);
    const QRect outer = window.geometry().marginsAdded(frame);
    // The screen under the window's middle; a window placed off every screen is brought onto its own, else the
    // first.
    QScreen *screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The largest client size that fits together with its frame: an area of 1920 by 1040 and a
    // frame of 4, 30, 4, 4 leave 1912 by 1006.
    const QSize limit =
        (area.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom())).expandedTo(QSize(1, 1));
    // An explicit minimum is one the layout no longer raises, so the window stays within the screen; it can still
    // be maximised or made larger by the user.
    if (window.minimumWidth() > limit.width() || window.minimumHeight() > limit.height() ||
        window.width() > limit.width() || window.height() > limit.height())
        window.setMinimumSize(window.minimumSize().boundedTo(limit));
    // Comes after the minimum is lowered, since resize() does not go below a window's minimum
    // size.
    if (window.width() > limit.width() || window.height() > limit.height())
        window.resize(window.size().boundedTo(limit));
    // The framed window inside the area, its top edge first: the title bar is what the window is moved by, so it
    // never goes above the area, whatever the window's height.
    const QRect framed = window.geometry().marginsAdded(frame);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. In an area from 0 to 1919, a framed width of 1000 at 1500 moves to 920; a width of
    // 2000 gives a bound of -80, raised to 0.
    const int left = std::clamp(framed.left(), area.left(), std::max(area.left(), area.right() + 1 - framed.width()));
    const int top = std::clamp(framed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - framed.height()));
    if (left != framed.left() || top != framed.top())
        // The client area is placed, which means the same before and after the desktop frames the window.
        window.setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), window.size()));
}

// Sets the state on each control explicitly. Qt keeps an explicitly disabled child off when only
// its parent is enabled again, so a panel turned off here is turned on here too; that also enables
// controls that were off for reasons of their own.
void EnableControls(QWidget *control, bool enabled)
{
    if (!control)
        return;
    const auto children = control->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        EnableControls(child, enabled);
    control->setEnabled(enabled);
}

void FilterIntegerKey(QChar &key)
{
    if (key != QLatin1Char('\b') && key != QLatin1Char('-') && !(key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        key = QChar();
}

bool FilterFloatKey(QChar &key)
{
    return FilterFloatKey(key, LocalFormatSettings());
}

bool FilterFloatKey(QChar &key, const TFormatSettings &local)
{
    // The null test keeps a NUL key from matching when no separator is set. With ',' as separator,
    // ',' is kept and '.' becomes NUL.
    if (key == local.DecimalSeparator && !key.isNull())
        return true;
    FilterIntegerKey(key);
    return !key.isNull();
}

// With a width of 400, a scroll bar of 16, grid lines on and fractions 0.25, 0, 0.5, available is
// 384 and remaining starts at 382. The last column takes 192 and the first 96, each column also
// gives up 2 for lines, and the middle one gets the 88 left.
void FitGridColumns(QTableView &grid, const QList<double> &fractions, bool onlyWhenBarShows)
{
    const int lineWidth = grid.showGrid() ? 1 : 0;
    int available = grid.width();
    if (!(onlyWhenBarShows && !grid.verticalScrollBar()->isVisibleTo(&grid)))
        available -= grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    int remaining = available - 2 * lineWidth;
    const int columns = std::min(int(fractions.size()), grid.horizontalHeader()->count());
    int filler = -1;
    // Runs right to left, so the leftmost zero fraction ends up as the filler. Another zero column
    // keeps its width, which is not deducted.
    for (int col = columns - 1; col >= 0; --col) {
        remaining -= 2 * lineWidth;
        if (fractions[col] == 0) {
            filler = col;
        } else {
            const int width = int(DelphiRound(fractions[col] * available));
            grid.horizontalHeader()->resizeSection(col, width);
            remaining -= width;
        }
    }
    if (filler >= 0)
        grid.horizontalHeader()->resizeSection(filler, std::max(0, remaining));
}

// Call it after FitGridColumns, which would otherwise set the narrower widths again; the widened
// sections may then exceed the grid's width.
void FitSectionsToHeadings(QHeaderView &header)
{
    for (int section = 0; section < header.count(); ++section)
        if (!header.isSectionHidden(section))
            header.resizeSection(section, std::max(header.sectionSize(section), header.sectionSizeHint(section)));
}

void ShowErrorDialog(const QString &message, const std::exception *error, int helpContext)
{
    if (!error) {
        ShowMessage(message, mtError, mbOK, helpContext);
        return;
    }
    ShowErrorDialog(message, ExceptionText(*error), helpContext);
}

void ShowErrorDialog(const QString &message, const QString &detail, int helpContext)
{
    const QString text = message + QStringLiteral("\r\n\r\nDo you want to see the details of this problem ?");
    if (ShowMessage(text, mtError, TMsgDlgButtons(mbYes) | mbNo, helpContext) == mrYes)
        ShowMessage(detail, mtError, mbOK);
}

bool ExecuteOpenDialog(TOpenDialog &dialog)
{
    if (!dialog.Execute())
        return false;
    // One missing file refuses the whole selection, and a folder counts as missing because
    // isFile() is false for it.
    for (const QString &file : std::as_const(dialog.Files))
        if (!QFileInfo(file).isFile()) {
            ShowMessage(Format(QStringLiteral("File does not exist: %s"), {file}), mtWarning, mbOK);
            return false;
        }
    return true;
}

bool ExecuteSaveDialog(TSaveDialog &dialog)
{
    if (!dialog.Execute())
        return false;
    if (!IsFileWritable(dialog.FileName)) {
        ShowMessage(Format(QStringLiteral("Cannot write to: %s. Please check if you have sufficient permissions to "
                                          "write to this file."),
                           {dialog.FileName}),
                    mtWarning, mbOK);
        return false;
    }
    return true;
}

void AskOpenExportedFile(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    const QString text =
        Format(QStringLiteral("Export complete.\r\n\r\n%s\r\n\r\nWould you like to open this document?"), {fileName});
    if (ShowMessage(text, mtConfirmation, TMsgDlgButtons(mbYes) | mbNo) == mrYes)
        ShellExecuteAndWait(QStringLiteral("open"), fileName, QString(), QString(), false, 1);
}

int ShellExecuteAndWait(const QString &verb, const QString &fileName, const QString &, const QString &folder, bool, int)
{
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return -1;
    QFileInfo info(fileName);
    if (info.isRelative() && !folder.isEmpty())
        info = QFileInfo(CombinePath(folder, fileName));
    // The execute permission decides what counts as a program, so a document that carries it is
    // refused as well.
    if (!info.isFile() || info.isExecutable())
        return -1;
    return ShellLauncher().OpenDocument(info.absoluteFilePath()) ? 0 : -1;
}

bool ScalePictureToClipboard(const QImage &picture, bool askScale)
{
    int scale = 100;
    if (askScale && !picture.isNull()) {
        QString text = QStringLiteral("100");
        // Asks again until the entry is a number of at least 1, showing what was typed last.
        // Cancelling is the other way out, so a scripted service whose steps have run out ends the
        // loop too.
        for (;;) {
            TInputRequest request;
            request.Caption = QStringLiteral("Scale image");
            request.Prompt = QStringLiteral("Scale (1 - 100%)");
            request.Text = text;
            request.Owner = QApplication::activeWindow();
            if (!DialogService().InputQuery(request, text))
                return false;
            if (TryStrToInt(text, scale) && scale >= 1)
                break;
        }
    }
    QImage image = picture;
    if (scale != 100 && !picture.isNull()) {
        const QSize size(std::max(1, int(DelphiRound(picture.width() * scale / 100.0))),
                         std::max(1, int(DelphiRound(picture.height() * scale / 100.0))));
        // RGB888 has no alpha channel, so a scaled copy loses transparency, while at 100 the
        // picture goes out in its own format. At 25, 1000 by 600 becomes 250 by 150; a side that
        // rounds to 0 is kept at 1.
        image = picture.convertToFormat(QImage::Format_RGB888)
                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QApplication::clipboard()->setImage(image);
    return true;
}

void AddOkCancelRow(QBoxLayout *layout, QWidget *parent, const QString &okCaption, const QString &cancelCaption,
                    QPushButton *&btnOK, QPushButton *&btnCancel)
{
    TFormBuilder(parent).AddOkCancelRow(layout, okCaption, cancelCaption, btnOK, btnCancel);
}

// Qt stacks override cursors, so these may be nested: the end of an inner one brings back the
// outer one's cursor. Each set needs exactly one restore, which is why the class cannot be copied.
TWaitCursor::TWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

QPushButton *AddRowButton(QBoxLayout *row, QWidget *parent, const char *name, const QString &caption)
{
    return TFormBuilder(parent).AddButton(row, QLatin1String(name), caption);
}
