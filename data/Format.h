#pragma once
// Named print styles: fonts, paragraph indents, numbering, separators, blank-line counts and page margins that
// question reports apply. Every style is shared by all users under the settings root "Format".
#include "data/Colours.h"
#include "util/TLHVDefs.h"

#include <QFont>
#include <QString>

class TDatabaseIniFile;

enum TAlignment : int { taLeftJustify, taRightJustify, taCenter };
enum TOvUnits : int { suInch, suCm, suPoint, suTwip };
enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

constexpr int DEFAULT_CHARSET = 1;

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect &) const = default;
};

// A font as settings store it: family, size in points, character set, colour and style flags.
class TFont
{
public:
    QString Name = QStringLiteral("Arial");
    int Size = 12;
    int Charset = DEFAULT_CHARSET;
    TColor Color = clBlack;
    int Style = 0; // TFontStyle flags

    TFont() = default;
    TFont(const QString &name, int size, int style = 0, TColor color = clBlack)
        : Name(name), Size(size), Color(color), Style(style)
    {
    }
    void Assign(const TFont &source) { *this = source; }
    bool Bold() const { return (Style & fsBold) != 0; }
    bool Italic() const { return (Style & fsItalic) != 0; }
    bool Underline() const { return (Style & fsUnderline) != 0; }
    bool StrikeOut() const { return (Style & fsStrikeOut) != 0; }
    QFont ToQFont() const;
    QColor Colour() const { return TColorToQColor(Color); }
    void SetColour(const QColor &colour) { Color = QColorToTColor(colour); }
    bool operator==(const TFont &) const = default;
};

// Paragraph settings; indents in 1/100 inch.
class TPara
{
public:
    TAlignment Alignment = taLeftJustify;
    int FirstIndent = 0;
    int LeftIndent = 0;
    int RightIndent = 0;

    void Assign(const TPara &source) { *this = source; }
    bool operator==(const TPara &) const = default;
};

class TFormat
{
public:
    TFormat();
    TFormat(const TFormat &) = delete;
    TFormat &operator=(const TFormat &) = delete;

    void Assign(const TFormat &source);
    // Reads the style called Name; says whether the name is not empty.
    bool LoadFromFile(TDatabaseIniFile *iniFile);
    void SaveToFile(TDatabaseIniFile *iniFile);
    void LoadFonts(TDatabaseIniFile *iniFile);
    // Defaults first (left, first indent = the parent's first plus left indent, left 39, right 0), then the keys.
    static void LoadPara(TPara &para, TDatabaseIniFile *iniFile, const TPara *parent, const QString &section);
    static void SavePara(TDatabaseIniFile *iniFile, const QString &section, const TPara &para);

    int BlankDetails = 0;
    int BlankItems = 0;
    int BlankOptions = 0;
    int BlankParagraphs = 0;
    int BlankQnItems = 0;
    int BlankQuestions = 0;
    TFont Font;
    TFont ItemFont;
    TPara ItemPara;
    QString ItemSeparator;
    TNumberStyle ItemStyle = nsNumeric;
    TFont LabelFont;
    QString Name;
    TFont OptionFont;
    TPara OptionPara;
    QString OptionSeparator;
    TNumberStyle OptionStyle = nsUpperCase;
    TRect PageMargins;
    TFont QuestionFont;
    TPara QuestionPara;
    TFont TitleFont;
    TOvUnits Units = suCm;

    int LeftMargin() const { return PageMargins.Left; }
    int TopMargin() const { return PageMargins.Top; }
    int RightMargin() const { return PageMargins.Right; }
    int BottomMargin() const { return PageMargins.Bottom; }
    TDatabaseIniFile *IniFile() const { return fIniFile; }

private:
    TDatabaseIniFile *fIniFile = nullptr; // last loaded from or saved to; not owned
};
