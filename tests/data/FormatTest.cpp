/*
 * Checks a print style's starting values, its way through an ini file and back, and the conversion
 * between stored colours and Qt colours. Loading depends on the global Defaults, which the
 * round-trip test swaps for its own settings and puts back at its end. The ini file lives in
 * memory, so nothing is left on disk.
 */
#include "data/Format.h"
#include "data/Colours.h"
#include "data/DatabaseIniFile.h"
#include "data/Defaults.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

TEST(TFormatTest, NewStyleHasDocumentedDefaults)
{
    TFormat style;
    EXPECT_TRUE(style.Name.isEmpty());
    EXPECT_EQ(style.Units, suCm);
    EXPECT_EQ(style.ItemStyle, nsNumeric);
    EXPECT_EQ(style.OptionStyle, nsUpperCase);
    EXPECT_EQ(style.PageMargins, (TRect{98, 98, 98, 98}));
    EXPECT_EQ(style.TitleFont, (TFont("Times New Roman", 14, fsBold)));
    EXPECT_EQ(style.Font, (TFont("Arial", 11)));
    EXPECT_EQ(style.QuestionFont, (TFont("Arial", 11, fsBold)));
    EXPECT_EQ(style.LabelFont, (TFont("Arial", 11, fsBold)));
    struct Case {
        // Refers into the style above rather than copying, so the style has to outlive the cases.
        const TPara &para;
        int first, left, right;
    };
    const Case cases[] = {{style.QuestionPara, 0, 39, 0}, {style.ItemPara, 39, 39, 0}, {style.OptionPara, 0, 39, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.para.Alignment, taLeftJustify);
        EXPECT_EQ(c.para.FirstIndent, c.first);
        EXPECT_EQ(c.para.LeftIndent, c.left);
        EXPECT_EQ(c.para.RightIndent, c.right);
    }
}

TEST(TFormatTest, StyleWithoutSectionsTakesPreviewSettingsAndThenRoundTrips)
{
    TDefaults settings;
    // The global now points at a local object until the last line puts the old one back. The
    // checks in between are EXPECT, not ASSERT, because an early return would leave Defaults
    // pointing at a destroyed object.
    TDefaults *previous = Defaults.Replace(&settings);
    settings.PreviewSpaces = 2;
    settings.PreviewQnItemSpaces = 3;
    settings.PreviewOptionSpaces = 4;
    settings.PreviewTopMargin = 70;

    TDatabaseIniFile ini; // in memory only
    TFormat style;
    style.Name = "Bare";
    // Loading succeeds although the file has no section for this name; the values then come from
    // the settings above.
    EXPECT_TRUE(style.LoadFromFile(&ini));
    EXPECT_EQ(style.BlankQuestions, 2);
    EXPECT_EQ(style.BlankQnItems, 3);
    EXPECT_EQ(style.BlankOptions, 4);
    EXPECT_EQ(style.BlankDetails, 1);
    // Only the top margin follows PreviewTopMargin; the other sides get 50, not the 98 of a new
    // style.
    EXPECT_EQ(style.PageMargins, (TRect{50, 70, 50, 50}));
    EXPECT_EQ(style.Units, suInch);

    // The name contains the ini format's own separator, and the separator text below ends in a
    // blank; both must survive storage.
    style.Name = "Custom = odd";
    style.ItemSeparator = ") ";
    style.OptionStyle = nsRoman;
    style.QuestionPara.Alignment = taCenter;
    style.QuestionFont.Style = fsItalic | fsUnderline;
    style.QuestionFont.Color = clBtnFace;
    style.SaveToFile(&ini);
    TFormat copy;
    // Differs from the saved name only in case, so the lookup must ignore case.
    copy.Name = "custom = ODD";
    EXPECT_TRUE(copy.LoadFromFile(&ini));
    EXPECT_EQ(copy.ItemSeparator, ") ");
    EXPECT_EQ(copy.OptionStyle, nsRoman);
    EXPECT_EQ(copy.QuestionPara.Alignment, taCenter);
    EXPECT_EQ(copy.QuestionFont, style.QuestionFont);

    TFormat assigned;
    assigned.Assign(style);
    EXPECT_EQ(assigned.Name, style.Name);
    EXPECT_EQ(assigned.QuestionFont, style.QuestionFont);
    EXPECT_EQ(assigned.PageMargins, style.PageMargins);
    EXPECT_FALSE(TFormat().LoadFromFile(nullptr)) << "a style without a name";
    Defaults.Replace(previous);
}

TEST(TFormatTest, ColoursConvertBetweenStoredAndScreenForm)
{
    struct Case {
        TColor stored;
        QColor screen;
    };
    // Stored colours keep red in the lowest byte: 0x123456 has red 0x56, green 0x34 and blue 0x12.
    const Case cases[] = {{0x0000FF, QColor(255, 0, 0)}, {0x00FF00, QColor(0, 255, 0)},
                          {0xFF0000, QColor(0, 0, 255)}, {0x123456, QColor(0x56, 0x34, 0x12)},
                          {clBlack, QColor(0, 0, 0)},    {clWhite, QColor(255, 255, 255)}};
    for (const Case &c : cases) {
        EXPECT_EQ(TColorToQColor(c.stored), c.screen) << c.stored;
        EXPECT_EQ(QColorToTColor(c.screen), c.stored) << c.stored;
    }
    EXPECT_FALSE(TColorToQColor(clNone).isValid());
    EXPECT_FALSE(TColorToQColor(clDefault).isValid());
    // An invalid colour goes back as clNone, so clDefault does not survive a round trip.
    EXPECT_EQ(QColorToTColor(QColor()), clNone);
    EXPECT_TRUE(IsSystemColour(clBtnFace));
    // System colours follow the desktop's palette, so the expected value is read from it rather
    // than written as a number.
    EXPECT_EQ(TColorToQColor(clBtnFace), QGuiApplication::palette().color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(TColorToQColor(clWindow), QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
}
