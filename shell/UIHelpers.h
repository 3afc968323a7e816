#pragma once
// Small routines that need windows: enabling a panel, key filters for number boxes, column sizing, the error
// dialog with details, file dialogs that check the chosen file, opening an exported file, and copying a picture.
#include "util/SysUtils.h"

#include <QList>
#include <QString>

#include <exception>

class QBoxLayout;
class QPushButton;

class QChar;
class QDateTimeEdit;
class QHeaderView;
class QImage;
class QTableView;
class QWidget;
class TOpenDialog;
class TSaveDialog;

// The hourglass for as long as it lives.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// Enabled of every control inside control (descending into containers), then of control itself.
void EnableControls(QWidget *control, bool enabled);
// Bounds the window (its frame included) by the available area of its screen and moves it inside. A maximised
// window is left alone.
void FitToAvailableScreen(QWidget &window);

// A click in the date box picks the part of the date under the mouse, so that digits typed next replace it; the
// box otherwise refuses them until Up or Down has picked a part.
void PickDatePartOnClick(QDateTimeEdit *edit);

// Key-press filters: the key becomes NUL when it is not kept. Integer keeps backspace, '-' and 0-9; float also
// keeps the local decimal separator (of the given settings) and says whether the key was kept.
void FilterIntegerKey(QChar &key);
bool FilterFloatKey(QChar &key);
bool FilterFloatKey(QChar &key, const TFormatSettings &local);

// Each column gets its fraction of the grid's width (less a vertical scroll bar, unless onlyWhenBarShows and
// none shows); the first column with fraction 0 takes what is left. fractions has an entry per column.
void FitGridColumns(QTableView &grid, const QList<double> &fractions, bool onlyWhenBarShows);

// Widens every section of the header that is narrower than its heading needs (the text in the header's font, its
// margins and sort mark, as the style measures them), so that no heading opens cut; wider sections stay.
void FitSectionsToHeadings(QHeaderView &header);

// With an exception: the message, a blank line and "Do you want to see the details of this problem ?" (Yes, No);
// Yes shows the exception's own message. Without one: a plain error box.
void ShowErrorDialog(const QString &message, const std::exception *error, int helpContext);
// The same for a failure whose reason was kept as text.
void ShowErrorDialog(const QString &message, const QString &detail, int helpContext);

// False when cancelled, and after a warning when the chosen file does not exist.
bool ExecuteOpenDialog(TOpenDialog &dialog);
// False when cancelled, and after a warning when the chosen file cannot be written. Nothing about the file's
// mode is changed to find that out.
bool ExecuteSaveDialog(TSaveDialog &dialog);

// When the file exists, offers to open it with the desktop's opener.
void AskOpenExportedFile(const QString &fileName);

// Opens an existing regular document (verb "open" or none) with the desktop's opener: 0 when handed over, -1 when
// the file is missing, is no regular file, is a program, or the verb is another one. The opener returns at once,
// so waiting cannot be done and parameters and showState are not used.
int ShellExecuteAndWait(const QString &verb, const QString &fileName, const QString &parameters, const QString &folder,
                        bool wait, int showState);

// Puts the picture on the clipboard, scaled by a percentage asked for when askScale ("Scale image"); false when
// that question is cancelled (the clipboard is then left alone).
bool ScalePictureToClipboard(const QImage &picture, bool askScale);

// Appends a right-aligned OK/Cancel row (objects "btnOK", the default button, and "btnCancel") to a dialog's
// layout, for dialogs whose OK runs checks of its own instead of closing at once.
void AddOkCancelRow(QBoxLayout *layout, QWidget *parent, const QString &okCaption, const QString &cancelCaption,
                    QPushButton *&btnOK, QPushButton *&btnCancel);
// Appends a push button named `name` to a row of buttons; it never becomes the default by taking the focus.
QPushButton *AddRowButton(QBoxLayout *row, QWidget *parent, const char *name, const QString &caption);
