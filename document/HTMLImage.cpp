/*
 * Collects the img tags found in HTML text into a list keyed by decoded file name, and answers
 * questions about a tag from the tag's own text. AddFrom cuts a tag out, reads its src with
 * GetTagAttribute and decodes it with UnescapeURL to get the key. Mime repeats those two steps on
 * the stored tag, so key and type come from the same name. Nothing is parsed ahead: height, width
 * and type are looked up again on each call.
 */
#include "document/HTMLImage.h"

#include <QFileInfo>

namespace
{

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The number of `digits` hex digits at `from`, or -1 when they are not all there.
int HexNumber(const QString &text, qsizetype from, int digits)
{
    // Checked before the loop, so text[from + i] stays inside the text.
    if (from + digits > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexValue(text[from + i]);
        if (d < 0)
            return -1;
        // Each digit shifts the earlier ones up by 16: "41" gives 4, then 4 * 16 + 1 = 65, the
        // letter A.
        value = value * 16 + d;
    }
    return value;
}

QString AttributeOrAuto(const QString &tag, const QString &name)
{
    QString value;
    if (THTMLImageList::GetTagAttribute(tag, name, value))
        return value;
    return QStringLiteral("auto");
}

} // namespace

QString THTMLImage::Height() const
{
    return AttributeOrAuto(fTag, QStringLiteral("height"));
}

QString THTMLImage::Width() const
{
    return AttributeOrAuto(fTag, QStringLiteral("width"));
}

QString THTMLImage::Mime() const
{
    QString src;
    if (!THTMLImageList::GetTagAttribute(fTag, QStringLiteral("src"), src))
        return QStringLiteral("application/octet-stream");
    // The name is decoded before its extension is taken, so "a%2Epng" counts as "a.png" and gives
    // image/png.
    const QString ext = QFileInfo(THTMLImageList::UnescapeImageName(src)).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    // DESIGN Decision 21: the program writes GIF pictures, so they say so.
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    return QStringLiteral("application/octet-stream");
}

THTMLImageList::THTMLImageList(const QString &dir, int format, const QString &prefix)
    : TStringListOf<THTMLImage>(true), fFormat(format < -1 || format > 2 ? -1 : format), fPrefix(prefix)
{
    SetDir(dir);
}

void THTMLImageList::SetDir(const QString &dir)
{
    fDir = dir;
    fDir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder stays empty; with a "/" added, FilePath would point at the root instead of
    // giving the bare file name.
    if (!fDir.isEmpty() && !fDir.endsWith(QLatin1Char('/')))
        fDir += QLatin1Char('/');
}

QString THTMLImageList::FormatName(int format)
{
    switch (format) {
    case hifJPG:
        return QStringLiteral("JPG");
    case hifPNG:
        return QStringLiteral("PNG");
    case hifGIF:
        return QStringLiteral("GIF");
    default:
        return QString();
    }
}

void THTMLImageList::AddFrom(const QString &htmlText)
{
    const QString open = QStringLiteral("<img");
    qsizetype start = htmlText.indexOf(open);
    while (start >= 0) {
        const qsizetype close = htmlText.indexOf(QLatin1Char('>'), start);
        // A tag without its ">" ends the scan; the tags collected before it stay in the list.
        if (close < 0)
            break;
        const QString tag = htmlText.mid(start, close - start + 1);
        QString src;
        if (GetTagAttribute(tag, QStringLiteral("src"), src))
            AddObject(UnescapeImageName(src), std::make_unique<THTMLImage>(tag));
        start = htmlText.indexOf(open, start + 1);
    }
}

void THTMLImageList::Append(const THTMLImageList &images)
{
    for (int i = 0; i < images.Count(); ++i) {
        auto copy = std::make_unique<THTMLImage>();
        // An entry without an image still gets an empty THTMLImage here, so its key is carried
        // over as well.
        if (const THTMLImage *image = images.Items(i))
            copy->Assign(*image);
        AddObject(images[i], std::move(copy));
    }
}

QString THTMLImageList::UnescapeImageName(const QString &text)
{
    // Image names in the tags use "/" as the path separator already: only the URL escapes are undone.
    return UnescapeURL(text);
}

bool THTMLImageList::GetTagAttribute(const QString &tag, const QString &name, QString &value)
{
    value.clear();
    const QString key = name + QStringLiteral("=\"");
    const qsizetype at = tag.indexOf(key);
    if (at < 0)
        return false;
    const qsizetype from = at + key.size();
    const qsizetype to = tag.indexOf(QLatin1Char('"'), from);
    // When the closing quote is missing, the value runs to the end of the tag.
    value = to < 0 ? tag.mid(from) : tag.mid(from, to - from);
    return !value.isEmpty();
}

QString THTMLImageList::UnescapeURL(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        // The "u" form is tested first because it takes six characters, the plain form three.
        // "%u0041" and "%41" both give "A".
        if (i + 1 < text.size() && (text[i + 1] == QLatin1Char('u') || text[i + 1] == QLatin1Char('U'))) {
            const int code = HexNumber(text, i + 2, 4);
            if (code >= 0)
                out += QChar(char16_t(code));
            i = std::min(text.size(), i + 6);
            continue;
        }
        const int code = HexNumber(text, i + 1, 2);
        if (code >= 0)
            out += QChar(char16_t(code));
        // The step is the same whether or not the digits were valid, so a malformed escape is
        // dropped whole: "a%zzb" becomes "ab". The limit keeps i from passing the end when the
        // escape is cut short.
        i = std::min(text.size(), i + 3);
    }
    return out;
}
