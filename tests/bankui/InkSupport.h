#pragma once
// Reading a window's picture as a user sees it: where its text stands. With TH_KEEP_TEST_OUTPUT naming a folder,
// pictures go there to be looked at.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace inktest
{

inline void KeepImage(const QPixmap &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("TH_KEEP_TEST_OUTPUT");
    if (!folder.isEmpty())
        image.save(folder + QLatin1Char('/') + name);
}

// The columns of an image area that hold ink (dark text), grouped into runs wherever fewer than gap blank columns
// part them: the left and right edge of each run. A pixel is ink when its grey is below dark (0 black, 255 white).
inline QList<QPair<int, int>> InkRuns(const QImage &image, const QRect &area, int gap, int dark = 110)
{
    QList<QPair<int, int>> runs;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool ink = false;
        for (int y = area.top(); y <= area.bottom() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < dark;
        if (!ink)
            continue;
        if (!runs.isEmpty() && x - runs.last().second <= gap)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// Where the text, drawn alone in the font on a white band of the area's height, stands whole in the area of the
// picture (the first place from the left at or after from where every pixel matches); -1 when nowhere.
inline int FindText(const QImage &image, const QRect &area, const QString &text, const QFont &font, int from)
{
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text);
    QImage stamp(w, area.height(), QImage::Format_RGB32);
    stamp.fill(Qt::white);
    {
        QPainter p(&stamp);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, w, area.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    }
    const QImage picture = image.convertToFormat(QImage::Format_RGB32);
    for (int x = std::max(from, area.left()); x + w <= area.right() + 1; ++x) {
        bool same = true;
        for (int sx = 0; sx < w && same; ++sx)
            for (int sy = 0; sy < area.height() && same; ++sy)
                same = std::abs(qGray(picture.pixel(x + sx, area.top() + sy)) - qGray(stamp.pixel(sx, sy))) < 48;
        if (same)
            return x;
    }
    return -1;
}

} // namespace inktest
