#pragma once
// Small text and rich-text services shared by the question model, the station dialogs, mark sheets, reports and
// the exchange code, and the host that does rich-text work without any visible window.
#include "data/Format.h"
#include "richtext/FindReplaceOptions.h"
#include "richtext/RichDocument.h"
#include "util/TLHVDefs.h"

#include <QByteArray>
#include <QString>

class TStringList;

enum TTextLineOption : unsigned { tloTabsToSpaces = 1u << 0, tloTrailingDots = 1u << 1 };
using TTextLineOptions = unsigned; // set of TTextLineOption

// The host of the rich-text work that needs no window. The documents are headless, so the model uses it in
// tests too; the program creates the one instance at start-up.
class TfrmDummyChild
{
public:
    TfrmDummyChild();
    TfrmDummyChild(const TfrmDummyChild &) = delete;
    TfrmDummyChild &operator=(const TfrmDummyChild &) = delete;

    // The program-wide instance, made on first use.
    static TfrmDummyChild &Instance();

    TRichDocument edtDummy;
    TRichDocument redExport;
    TRichDocument &RichEdit() { return fRichEdit; }

    // Finds or replaces text inside an RTF stream; with froReplace the changed RTF is written back (only when
    // something was replaced, so an unchanged text keeps its bytes) and the result set; without it the result
    // tells whether the text occurs.
    void FindReplace(QByteArray &text, const QString &findText, const QString &withText, TFindReplaceOptions options,
                     bool &result);

    // The first non-empty line of an RTF text, cut to fit aSize characters (0: no limit).
    QString GetTextLine(const QByteArray &text, int aSize, TTextLineOptions options);

private:
    TRichDocument fRichEdit;
};

inline TfrmDummyChild &frmDummyChild()
{
    return TfrmDummyChild::Instance();
}

// Same visible text, character for character; formatting and pictures are not compared; a stream that cannot
// be read counts as empty text.
bool RichTextEqual(const QByteArray &first, const QByteArray &second);

int BorderToColumn(TBorder border);
TBorder ColumnToBorder(int value);
bool RectIsEmpty(const TRect &rect);
void ClearRect(TRect &rect);

// Names without a folder are taken relative to the folder (which carries its trailing separator).
void DeleteFileList(const TStringList &list, const QString &folder);
// Folder and wildcard name; deletes the matching files of that folder (hidden ones included, sub-folders not),
// without touching the process's working folder. EInOutError when a file cannot be deleted.
void DeleteFilesByMask(const QString &mask);

bool IsAllDigits(const QString &text);
inline QString IfThenStr(bool flag, const QString &first, const QString &second)
{
    return flag ? first : second;
}
QString TrimRightText(const QString &text);

// What the score boxes and grids accept: empty, or a number in the user's locale.
bool IsValidScoreText(const QString &text);

QString NumberString(TNumberStyle style, int number);
// The number in the style with the separator; an opening bracket that begins the separator goes in front.
QString ItemNumberString(TNumberStyle style, int number, const QString &separator);
// A small RTF of the item label (and a blank) in the font, with the first-line indent (cm) on every paragraph.
// With no style and no indent the stream is not touched.
void BuildNumberRichText(QByteArray &stream, TNumberStyle style, const QString &separator, double indentCm, int number,
                         const TFont &font);
// Length of the number (with its opening bracket) at the start of the first line, 1 to 6; 0 when none.
int RichTextNumberLength(const QByteArray &stream, const QString &separator);
// The number in front of the separator; with nsNone the style is detected and given back.
int GetRichTextNumber(const QByteArray &stream, const QString &separator, TNumberStyle &style);
// Replaces that number, keeping the rest of the text and its formatting; false, stream untouched, when none.
bool RenumberRichText(QByteArray &stream, const QString &separator, int number, TNumberStyle style);
// Whether the text holds nothing but the number it was made with (BuildNumberRichText), blanks and empty lines.
bool NumberedRichTextIsBlank(const QByteArray &stream, const QString &separator);
