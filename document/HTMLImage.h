#pragma once
// The img tags of converted texts (unit HTMLTools): each THTMLImage is one tag, and a THTMLImageList holds the
// pictures of the texts converted into one folder, keyed by file name, so the exporters can package the files
// and give their sizes and MIME types.
#include "util/TypedStringList.h"

#include <QString>

class THTMLImage
{
public:
    explicit THTMLImage(const QString &tag = QString()) : fTag(tag) {}

    // From "<img" up to and including the closing ">".
    const QString &Tag() const { return fTag; }
    // The attribute's value, "auto" when it is missing or empty.
    QString Height() const;
    QString Width() const;
    // By the src extension (case ignored): image/jpeg, image/png, image/gif, image/bmp, else
    // application/octet-stream (also without src).
    QString Mime() const;
    void Assign(const THTMLImage &source) { fTag = source.fTag; }

private:
    QString fTag;
};

// Picture types of a list: -1 each picture in its own form, 0 JPG, 1 PNG, 2 GIF.
enum THTMLImageFormat : int { hifDefault = -1, hifJPG = 0, hifPNG = 1, hifGIF = 2 };

class THTMLImageList : public TStringListOf<THTMLImage>
{
public:
    // dir: where the converter writes the picture files (a trailing "/" is added when missing).
    THTMLImageList(const QString &dir, int format, const QString &prefix);

    const QString &Dir() const { return fDir; }
    void SetDir(const QString &dir);
    int Format() const { return fFormat; }
    const QString &Prefix() const { return fPrefix; }
    void SetPrefix(const QString &prefix) { fPrefix = prefix; }
    // "" for -1, then "JPG", "PNG", "GIF".
    static QString FormatName(int format);

    // Every "<img" tag (case-sensitive) with a src attribute, keyed by the unescaped src; keys may repeat.
    void AddFrom(const QString &htmlText);
    // Copies of every entry of the other list.
    void Append(const THTMLImageList &images);
    // The full path of an entry's file.
    QString FilePath(int index) const { return fDir + Strings(index); }
    // The first picture file that could not be written ("Cannot create file "<file>". <reason>"), so that an
    // output with pictures is not taken for whole without it; empty while every one was written.
    const QString &WriteError() const { return fWriteError; }
    void SetWriteError(const QString &error)
    {
        if (fWriteError.isEmpty())
            fWriteError = error;
    }

    // The src value as a file name: URL escapes decoded; "/" stays the path separator here.
    static QString UnescapeImageName(const QString &text);
    // The value of name="..." (case-sensitive, first occurrence); false when absent or empty.
    static bool GetTagAttribute(const QString &tag, const QString &name, QString &value);
    // %uXXXX and %XX escapes decoded from left to right; a malformed escape, and a "%" that ends the text, are
    // dropped.
    static QString UnescapeURL(const QString &text);

private:
    QString fDir;
    int fFormat;
    QString fPrefix;
    QString fWriteError;
};
