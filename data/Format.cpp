/*
 * Keeps the look of a printed layout (fonts, paragraph indents, numbering, blank lines, margins)
 * and moves it to and from a settings store. The constructor fills in built-in values without a
 * store; LoadFromFile then replaces them and SaveToFile writes them out. Section names are built
 * from Name, so Name must be set before either call: fonts and paragraphs get sections of their
 * own, such as Name + " Item Para", and the remaining values go under Name itself. Loading and
 * saving both use the global Defaults object, which must exist by then.
 */
#include "data/Format.h"

#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"

QFont TFont::ToQFont() const
{
    QFont font(Name);
    // QFont accepts just point sizes above zero, so a size of 0 or less is drawn at 1.
    font.setPointSize(Size > 0 ? Size : 1);
    font.setBold(Bold());
    font.setItalic(Italic());
    font.setUnderline(Underline());
    font.setStrikeOut(StrikeOut());
    return font;
}

// QuestionPara must be filled before ItemPara, which takes its first indent from it: 0 + 39 gives
// items a first indent of 39. OptionPara has no parent and starts at 0. The margins of 98 hold
// until a load, which has its own fallbacks.
TFormat::TFormat()
{
    PageMargins = TRect{98, 98, 98, 98};
    LoadFonts(nullptr);
    LoadPara(QuestionPara, nullptr, nullptr, QString());
    LoadPara(ItemPara, nullptr, &QuestionPara, QString());
    LoadPara(OptionPara, nullptr, nullptr, QString());
}

// Copies member by member, so a setting added to the class has to be added here too. Name is
// copied as well, so a later save of this object goes to the source's sections; fIniFile is left
// as it was.
void TFormat::Assign(const TFormat &source)
{
    if (&source == this)
        return;
    BlankDetails = source.BlankDetails;
    BlankItems = source.BlankItems;
    BlankOptions = source.BlankOptions;
    BlankParagraphs = source.BlankParagraphs;
    BlankQnItems = source.BlankQnItems;
    BlankQuestions = source.BlankQuestions;
    Font = source.Font;
    ItemFont = source.ItemFont;
    ItemPara = source.ItemPara;
    ItemSeparator = source.ItemSeparator;
    ItemStyle = source.ItemStyle;
    LabelFont = source.LabelFont;
    Name = source.Name;
    OptionFont = source.OptionFont;
    OptionPara = source.OptionPara;
    OptionSeparator = source.OptionSeparator;
    OptionStyle = source.OptionStyle;
    PageMargins = source.PageMargins;
    QuestionFont = source.QuestionFont;
    QuestionPara = source.QuestionPara;
    TitleFont = source.TitleFont;
    Units = source.Units;
}

void TFormat::LoadFonts(TDatabaseIniFile *iniFile)
{
    // A style made without settings needs no settings object.
    const auto get = [iniFile, this](TFont &font, const TFont &defaultFont, const char *suffix) {
        // The suffix begins with a blank: a style named "Plain" has its title font in section
        // "Plain Title Font". SaveToFile spells the same suffixes, and the two must stay in step
        // or saved fonts are not found again.
        if (iniFile)
            Defaults->GetFont(font, iniFile, defaultFont, Name + QLatin1String(suffix));
        else
            font = defaultFont;
    };
    const QString arial = QStringLiteral("Arial");
    get(TitleFont, TFont(QStringLiteral("Times New Roman"), 14, fsBold), " Title Font");
    get(Font, TFont(arial, 11), " Default Font");
    get(ItemFont, TFont(arial, 11), " Item Font");
    get(OptionFont, TFont(arial, 11), " Option Font");
    get(QuestionFont, TFont(arial, 11, fsBold), " Question Font");
    get(LabelFont, TFont(arial, 11, fsBold), " Label Font");
}

// Resets the paragraph to built-in values before reading, so a key absent from the store gives the
// built-in value and not what the paragraph held earlier. Without a store the built-in values are
// the result.
void TFormat::LoadPara(TPara &para, TDatabaseIniFile *iniFile, const TPara *parent, const QString &section)
{
    para.Alignment = taLeftJustify;
    // A child paragraph starts where its parent's text is indented to: a parent with first indent
    // 10 and left indent 30 gives 40. This is just the fallback, and a stored "First Indent"
    // replaces it.
    para.FirstIndent = parent ? parent->FirstIndent + parent->LeftIndent : 0;
    para.LeftIndent = 39;
    para.RightIndent = 0;
    if (!iniFile)
        return;
    const int alignment = iniFile->ReadInteger(section, QStringLiteral("Alignment"), para.Alignment);
    // The stored number is checked before the cast, so one outside the enum leaves the paragraph
    // left aligned.
    if (alignment >= taLeftJustify && alignment <= taCenter)
        para.Alignment = static_cast<TAlignment>(alignment);
    para.FirstIndent = iniFile->ReadInteger(section, QStringLiteral("First Indent"), para.FirstIndent);
    para.LeftIndent = iniFile->ReadInteger(section, QStringLiteral("Left Indent"), para.LeftIndent);
    para.RightIndent = iniFile->ReadInteger(section, QStringLiteral("Right Indent"), para.RightIndent);
}

// Uses the same four keys as LoadPara. The store must not be null here, whereas LoadPara accepts
// that.
void TFormat::SavePara(TDatabaseIniFile *iniFile, const QString &section, const TPara &para)
{
    iniFile->WriteInteger(section, QStringLiteral("Alignment"), para.Alignment);
    iniFile->WriteInteger(section, QStringLiteral("First Indent"), para.FirstIndent);
    iniFile->WriteInteger(section, QStringLiteral("Left Indent"), para.LeftIndent);
    iniFile->WriteInteger(section, QStringLiteral("Right Indent"), para.RightIndent);
}

namespace
{

TNumberStyle ReadNumberStyle(TDatabaseIniFile *ini, const QString &section, const QString &key, TNumberStyle current)
{
    // The current style serves both as the fallback for an absent key and as the answer for a
    // number outside the enum, so a bad entry leaves the style unchanged.
    const int value = ini->ReadInteger(section, key, current);
    return value >= nsNone && value <= nsRomanUpper ? static_cast<TNumberStyle>(value) : current;
}

} // namespace

// Accepts a null store, in which case fonts and paragraphs return to their built-in values and the
// other settings stay as they are. The result tells whether the style has a name, not whether
// anything was found in the store.
bool TFormat::LoadFromFile(TDatabaseIniFile *iniFile)
{
    fIniFile = iniFile;
    const TDefaults &defaults = *Defaults;
    const QString &s = Name;
    LoadFonts(iniFile);
    if (iniFile) {
        BlankItems = iniFile->ReadInteger(s, QStringLiteral("Blank Items"), 0);
        // Options, question items and questions fall back on the current Defaults, so a style
        // lacking these keys follows later changes of those defaults at its next load. The other
        // counts have fixed fallbacks.
        BlankOptions = iniFile->ReadInteger(s, QStringLiteral("Blank Options"), defaults.PreviewOptionSpaces);
        BlankParagraphs = iniFile->ReadInteger(s, QStringLiteral("Blank Paragraphs"), 0);
        BlankQnItems = iniFile->ReadInteger(s, QStringLiteral("Blank Question Items"), defaults.PreviewQnItemSpaces);
        BlankQuestions = iniFile->ReadInteger(s, QStringLiteral("Blank Questions"), defaults.PreviewSpaces);
        BlankDetails = iniFile->ReadInteger(s, QStringLiteral("Blank Details"), 1);
    }
    // The item paragraph follows the question paragraph as it stood before this load.
    LoadPara(ItemPara, iniFile, &QuestionPara, s + QStringLiteral(" Item Para"));
    if (iniFile) {
        // An absent separator becomes empty, while an absent style keeps its present value, so
        // reloading into a used object can leave the old numbering in place.
        ItemSeparator = iniFile->ReadString(s, QStringLiteral("Item Separator"), QString());
        ItemStyle = ReadNumberStyle(iniFile, s, QStringLiteral("Item Style"), ItemStyle);
    }
    LoadPara(OptionPara, iniFile, nullptr, s + QStringLiteral(" Option Para"));
    if (iniFile) {
        OptionSeparator = iniFile->ReadString(s, QStringLiteral("Option Separator"), QString());
        OptionStyle = ReadNumberStyle(iniFile, s, QStringLiteral("Option Style"), OptionStyle);
        // These fallbacks replace the constructor's 98: a style loaded without margin keys gets 50
        // on three sides and the preview default at the top.
        PageMargins.Bottom = iniFile->ReadInteger(s, QStringLiteral("Bottom Margin"), 50);
        PageMargins.Left = iniFile->ReadInteger(s, QStringLiteral("Left Margin"), 50);
        PageMargins.Right = iniFile->ReadInteger(s, QStringLiteral("Right Margin"), 50);
        PageMargins.Top = iniFile->ReadInteger(s, QStringLiteral("Top Margin"), defaults.PreviewTopMargin);
    }
    // Loaded after the items on purpose of the order noted above: in a new object items fall back
    // on a first indent of 39 even when the store gives questions a left indent of 60. Moving this
    // line up would shift items that have no stored indent.
    LoadPara(QuestionPara, iniFile, nullptr, s + QStringLiteral(" Question Para"));
    if (iniFile) {
        const int units = iniFile->ReadInteger(s, QStringLiteral("Units"), suInch);
        // Unlike the number styles, a number out of range here gives inches and not the unit held
        // before.
        Units = units >= suInch && units <= suTwip ? static_cast<TOvUnits>(units) : suInch;
    }
    return !Name.isEmpty();
}

// Needs a store that is not null. Values are written even where they equal the fallbacks of
// LoadFromFile, and each key must keep the spelling used there.
void TFormat::SaveToFile(TDatabaseIniFile *iniFile)
{
    fIniFile = iniFile;
    TDefaults &defaults = *Defaults;
    const QString &s = Name;
    defaults.SetFont(iniFile, s + QStringLiteral(" Default Font"), Font);
    defaults.SetFont(iniFile, s + QStringLiteral(" Item Font"), ItemFont);
    defaults.SetFont(iniFile, s + QStringLiteral(" Label Font"), LabelFont);
    defaults.SetFont(iniFile, s + QStringLiteral(" Option Font"), OptionFont);
    defaults.SetFont(iniFile, s + QStringLiteral(" Question Font"), QuestionFont);
    defaults.SetFont(iniFile, s + QStringLiteral(" Title Font"), TitleFont);
    SavePara(iniFile, s + QStringLiteral(" Item Para"), ItemPara);
    SavePara(iniFile, s + QStringLiteral(" Option Para"), OptionPara);
    SavePara(iniFile, s + QStringLiteral(" Question Para"), QuestionPara);
    iniFile->WriteInteger(s, QStringLiteral("Blank Items"), BlankItems);
    iniFile->WriteInteger(s, QStringLiteral("Blank Options"), BlankOptions);
    iniFile->WriteInteger(s, QStringLiteral("Blank Paragraphs"), BlankParagraphs);
    iniFile->WriteInteger(s, QStringLiteral("Blank Question Items"), BlankQnItems);
    iniFile->WriteInteger(s, QStringLiteral("Blank Questions"), BlankQuestions);
    iniFile->WriteInteger(s, QStringLiteral("Blank Details"), BlankDetails);
    iniFile->WriteInteger(s, QStringLiteral("Bottom Margin"), PageMargins.Bottom);
    // Enums are stored as their numbers here, as are the units and the alignments, so reordering
    // an enum would change the meaning of styles already saved.
    iniFile->WriteInteger(s, QStringLiteral("Item Style"), ItemStyle);
    iniFile->WriteInteger(s, QStringLiteral("Left Margin"), PageMargins.Left);
    iniFile->WriteInteger(s, QStringLiteral("Option Style"), OptionStyle);
    iniFile->WriteInteger(s, QStringLiteral("Right Margin"), PageMargins.Right);
    iniFile->WriteInteger(s, QStringLiteral("Top Margin"), PageMargins.Top);
    iniFile->WriteInteger(s, QStringLiteral("Units"), Units);
    iniFile->WriteString(s, QStringLiteral("Item Separator"), ItemSeparator);
    iniFile->WriteString(s, QStringLiteral("Option Separator"), OptionSeparator);
}
