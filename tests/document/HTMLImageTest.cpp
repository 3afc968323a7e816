// THTMLImage and THTMLImageList: the img tags of converted texts, their sizes and types, and the src unescaping.
#include "document/HTMLImage.h"

#include <gtest/gtest.h>

TEST(HTMLImageTest, SizesAreTheAttributesOrAuto)
{
    EXPECT_EQ(THTMLImage(QStringLiteral("<img src=\"a.png\" width=\"40\" height=\"30\">")).Width(),
              QStringLiteral("40"));
    EXPECT_EQ(THTMLImage(QStringLiteral("<img src=\"a.png\" width=\"40\" height=\"30\">")).Height(),
              QStringLiteral("30"));
    // A missing attribute and an empty one read alike, so a caller gets auto in both cases and
    // never an empty string.
    EXPECT_EQ(THTMLImage(QStringLiteral("<img src=\"a.png\">")).Width(), QStringLiteral("auto"));
    EXPECT_EQ(THTMLImage(QStringLiteral("<img src=\"a.png\" width=\"\">")).Width(), QStringLiteral("auto"));
}

TEST(HTMLImageTest, MimeFollowsTheExtension)
{
    // Builds a whole tag around the given src, so the cases below differ in the file name alone.
    const auto mime = [](const char *src) {
        return THTMLImage(QStringLiteral("<img src=\"%1\">").arg(QLatin1String(src))).Mime();
    };
    EXPECT_EQ(mime("p.jpg"), QStringLiteral("image/jpeg"));
    // The extension is compared without regard to case, and jpg and jpeg share one type.
    EXPECT_EQ(mime("p.JPEG"), QStringLiteral("image/jpeg"));
    EXPECT_EQ(mime("p.png"), QStringLiteral("image/png"));
    EXPECT_EQ(mime("p.bmp"), QStringLiteral("image/bmp"));
    // DESIGN Decision 21: the program writes GIF pictures and says so.
    EXPECT_EQ(mime("p.gif"), QStringLiteral("image/gif"));
    // An extension outside the known ones and a tag with no src both fall back to the general
    // binary type.
    EXPECT_EQ(mime("p.tiff"), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(THTMLImage(QStringLiteral("<img alt=\"x\">")).Mime(), QStringLiteral("application/octet-stream"));
}

TEST(HTMLImageTest, UnescapeImageNameKeepsTheSlash)
{
    // %2F becomes a slash and %20 a space, so a src that names a subfolder stays usable as a
    // relative path.
    EXPECT_EQ(THTMLImageList::UnescapeImageName(QStringLiteral("images%2Fpic%201.jpg")),
              QStringLiteral("images/pic 1.jpg"));
}

TEST(HTMLImageTest, UnescapeURLDecodesAndDropsMalformedEscapes)
{
    EXPECT_EQ(THTMLImageList::UnescapeURL(QStringLiteral("a%41b")), QStringLiteral("aAb"));
    // After %u come four hex digits, and the u may be in either case: 00e9 gives é and 00C9 gives
    // É.
    EXPECT_EQ(THTMLImageList::UnescapeURL(QStringLiteral("%u00e9t%U00C9")), QString::fromUtf8("étÉ"));
    // A malformed escape goes as a whole, with the characters it would have used: %zz takes three
    // characters out of the text, %u12G4 below takes six.
    EXPECT_EQ(THTMLImageList::UnescapeURL(QStringLiteral("x%zzy")), QStringLiteral("xy"));
    EXPECT_EQ(THTMLImageList::UnescapeURL(QStringLiteral("x%u12G4y")), QStringLiteral("xy"));
    // An escape cut short by the end of the text is dropped with whatever is left of it.
    EXPECT_EQ(THTMLImageList::UnescapeURL(QStringLiteral("end%")), QStringLiteral("end"));
    EXPECT_EQ(THTMLImageList::UnescapeURL(QStringLiteral("end%4")), QStringLiteral("end"));
    EXPECT_EQ(THTMLImageList::UnescapeURL(QStringLiteral("plain.png")), QStringLiteral("plain.png"));
}

TEST(HTMLImageTest, AddFromCollectsEveryTagWithASource)
{
    THTMLImageList list(QStringLiteral("/tmp/pics"), hifPNG, QStringLiteral("img"));
    EXPECT_EQ(list.Dir(), QStringLiteral("/tmp/pics/"));
    // Five candidates, two taken: the tag without src, the upper-case IMG and the last tag, which
    // has no closing bracket, are passed over. The same src twice gives two entries, because
    // duplicates are not merged.
    list.AddFrom(QStringLiteral("<p><img src=\"a%20b.png\" width=\"3\"> and <img alt=\"none\"> "
                                "<img src=\"a%20b.png\"><IMG src=\"upper.png\"> <img src=\"open.png\""));
    ASSERT_EQ(list.Count(), 2);
    // Indexing the list gives the unescaped name, while Tag() below still holds the text as it was
    // written, with its %20.
    EXPECT_EQ(list[0], QStringLiteral("a b.png"));
    EXPECT_EQ(list[1], QStringLiteral("a b.png"));
    EXPECT_EQ(list.Items(0)->Tag(), QStringLiteral("<img src=\"a%20b.png\" width=\"3\">"));
    EXPECT_EQ(list.FilePath(0), QStringLiteral("/tmp/pics/a b.png"));

    THTMLImageList other(QString(), hifDefault, QString());
    other.Append(list);
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(other.Items(0)->Width(), QStringLiteral("3"));
    // Append makes new items: the contents are equal but the objects differ, so the two lists do
    // not share them.
    EXPECT_NE(other.Items(0), list.Items(0));
}

TEST(HTMLImageTest, FormatNames)
{
    EXPECT_EQ(THTMLImageList::FormatName(-1), QString());
    EXPECT_EQ(THTMLImageList::FormatName(0), QStringLiteral("JPG"));
    EXPECT_EQ(THTMLImageList::FormatName(1), QStringLiteral("PNG"));
    EXPECT_EQ(THTMLImageList::FormatName(2), QStringLiteral("GIF"));
    // A format number outside the known ones is stored as -1, the value for which FormatName gives
    // an empty name.
    EXPECT_EQ(THTMLImageList(QString(), 7, QString()).Format(), -1);
}

TEST(HTMLImageTest, GetTagAttributeIsCaseSensitiveAndNeedsAValue)
{
    QString value;
    EXPECT_TRUE(THTMLImageList::GetTagAttribute(QStringLiteral("<img src=\"x.png\">"), QStringLiteral("src"), value));
    EXPECT_EQ(value, QStringLiteral("x.png"));
    EXPECT_FALSE(THTMLImageList::GetTagAttribute(QStringLiteral("<img SRC=\"x.png\">"), QStringLiteral("src"), value));
    // An empty value counts as not found, which agrees with Width() giving auto for an empty
    // width.
    EXPECT_FALSE(THTMLImageList::GetTagAttribute(QStringLiteral("<img src=\"\">"), QStringLiteral("src"), value));
}
