#include "document/StatsCharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QFont>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <QCache>

#include <cmath>
#include <functional>
#include <memory>

namespace
{

QFont TitleFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    return font;
}

QImage Render(QChart *chart)
{
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setTitleFont(TitleFont());
    chart->setTitleBrush(Qt::black);
    chart->setAnimationOptions(QChart::NoAnimation);
    QGraphicsScene scene; // owns the chart
    scene.addItem(chart);
    chart->resize(kStatsChartWidth, kStatsChartHeight);
    // The chart lays out its axes, series and legend on the layout request the resize posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (chart->layout())
        chart->layout()->activate();
    QImage image(kStatsChartWidth, kStatsChartHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(image.rect()), QRectF(0, 0, kStatsChartWidth, kStatsChartHeight));
    return image;
}

QImage DrawPentileChart(const std::array<float, 5> &pentiles)
{
    auto *chart = new QChart; // handed to the view that renders it
    chart->setTitle(QStringLiteral("Pentiles"));
    chart->legend()->hide();
    chart->setMargins(QMargins(15, 0, 15, 0));
    auto *set = new QBarSet(QStringLiteral("Pentiles"));
    set->setColor(Qt::red);
    for (float v : pentiles)
        *set << (std::isnan(v) ? 0.0 : double(v));
    auto *series = new QBarSeries;
    series->setName(QStringLiteral("Pentiles"));
    series->append(set);
    series->setBarWidth(1.0);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append({QStringLiteral("20%"), QStringLiteral("40%"), QStringLiteral("60%"), QStringLiteral("80%"),
               QStringLiteral("100%")});
    auto *y = new QValueAxis;
    y->setRange(0, 100);
    y->setTickCount(6);
    y->setLabelFormat(QStringLiteral("%d%%"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return Render(chart);
}

QImage DrawResponseFrequencyChart(const QList<QPair<QString, double>> &slices)
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Response Frequencies"));
    auto *series = new QPieSeries;
    series->setName(QStringLiteral("Response Frequencies"));
    for (const auto &s : slices)
        series->append(s.first, std::isnan(s.second) || s.second < 0 ? 0.0 : s.second);
    chart->addSeries(series);
    // The legend names each slice with its share, as "Blank 12.5%".
    const qreal sum = series->sum();
    const auto markers = chart->legend()->markers(series);
    for (int i = 0; i < markers.size() && i < series->count(); ++i) {
        QPieSlice *slice = series->slices().at(i);
        const double share = sum > 0 ? 100.0 * slice->value() / sum : 0.0;
        markers[i]->setLabel(slice->label() + QStringLiteral(" ") + QString::number(share, 'f', 1) +
                             QStringLiteral("%"));
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    return Render(chart);
}

// The charts drawn last, by what they show: a long report may draw the same chart for many questions (those whose
// statistics are all alike), and drawing one is most of the time a report's statistics take. Only a few are kept:
// the report holds its charts itself, and a bank that has been sat seldom shows one chart twice.
QImage Remembered(const QString &key, const std::function<QImage()> &draw)
{
    static QCache<QString, QImage> drawn(4);
    if (const QImage *image = drawn.object(key))
        return *image;
    QImage image = draw();
    drawn.insert(key, new QImage(image));
    return image;
}

} // namespace

QImage PentileChartImage(const std::array<float, 5> &pentiles)
{
    QString key = QStringLiteral("pentiles");
    for (float v : pentiles)
        key += QLatin1Char(' ') + QString::number(std::isnan(v) ? 0.0 : double(v), 'g', 9);
    return Remembered(key, [&pentiles] { return DrawPentileChart(pentiles); });
}

QImage ResponseFrequencyChartImage(const QList<QPair<QString, double>> &slices)
{
    QString key = QStringLiteral("responses");
    for (const auto &slice : slices)
        key += QLatin1Char('\n') + slice.first + QLatin1Char('\t') + QString::number(slice.second, 'g', 17);
    return Remembered(key, [&slices] { return DrawResponseFrequencyChart(slices); });
}
