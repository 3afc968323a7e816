// The indented line list of the QTI writers and the element text of a question text stream.
#include "richtext/QTITools.h"

#include <gtest/gtest.h>

namespace
{

TEST(QTIStringsTags, IndentByLevel)
{
    TQTIStringList list;
    list.Level = 2;
    list.DoStartTag("item", "ident=\"1\"");
    list.DoElement("mattext", "", "");
    list.DoElement("mattext", "texttype=\"text/plain\"", "Hello");
    list.DoEndTag("item");
    const QStringList expected = {"    <item ident=\"1\">",
                                  "    <mattext>",
                                  "    </mattext>",
                                  "    <mattext texttype=\"text/plain\">",
                                  "      Hello",
                                  "    </mattext>",
                                  "    </item>"};
    ASSERT_EQ(list.Count(), expected.size());
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list[i], expected[i]) << i;
    EXPECT_EQ(list.Level, 2) << "the operations never change the level";

    for (int level : {0, -3}) {
        TQTIStringList flat;
        flat.Level = level;
        flat.DoStartTag("a", "");
        EXPECT_EQ(flat[0], "<a>");
        EXPECT_EQ(flat.SetTabs(), "");
    }

    TStringList other;
    other.Add("<x/>");
    other.Add("<y/>");
    TQTIStringList nested;
    nested.Level = 1;
    nested.AddStringList(other);
    EXPECT_EQ(nested[0], "    <x/>");
    EXPECT_EQ(nested[1], "    <y/>");
}

TEST(QTIStringsText, PlainRawAndCdata)
{
    const QByteArray rtf = R"({\rtf1{\fonttbl{\f0 Arial;}}\f0 a < b & {\b c}\par})";
    TQTIStringList list;
    list.Level = 3;
    EXPECT_EQ(AddQTIText(rtf, &list, 0, nullptr, false), "a &lt; b &amp; c");
    EXPECT_EQ(AddQTIText(rtf, &list, 0, nullptr, true), "<![CDATA[a < b & c]]>");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], "<![CDATA[a < b & c]]>") << "added as one line without indentation";

    const QByteArray withNul("{\\rtf1 x}\0", 9);
    EXPECT_EQ(AddQTIText(withNul, nullptr, 1, nullptr, true), "<![CDATA[{\\rtf1 x}]]>");
    EXPECT_EQ(AddQTIText("caf\xe9", nullptr, 1, nullptr, false), QString::fromUtf16(u"caf\u00e9"));
    // A "]]>" in the text cannot end the section early.
    EXPECT_EQ(AddQTIText("{\\rtf1 a]]>b}", nullptr, 0, nullptr, true), "<![CDATA[a]]]]><![CDATA[>b]]>");
}

TEST(QTIStringsText, HtmlModeUsesTheInstalledConverter)
{
    EXPECT_EQ(AddQTIText("{\\rtf1 x}", nullptr, 2, nullptr, false), "") << "no converter: no HTML";
    int calls = 0;
    SetQTIHtmlConverter([&](const QByteArray &rtf, THTMLImageList *) {
        ++calls;
        return QStringLiteral("<body><p>") + QString::fromLatin1(rtf.mid(7, 1)) + QStringLiteral("</p></body>");
    });
    TQTIStringList list;
    EXPECT_EQ(AddQTIText("{\\rtf1 x}", &list, 2, nullptr, true), "<![CDATA[<p>x</p>]]>");
    EXPECT_EQ(calls, 1);
    // With a picture list the conversion runs in every mode, so the pictures are written. The list is only
    // handed on to the converter, so any address stands for it here.
    auto *images = reinterpret_cast<THTMLImageList *>(&calls);
    AddQTIText("{\\rtf1 y}", nullptr, 0, images, false);
    EXPECT_EQ(calls, 2);
    SetQTIHtmlConverter(nullptr);
}

} // namespace
