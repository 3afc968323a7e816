#pragma once
// The statistics charts of question reports, drawn with Qt Charts off screen into pictures that go straight
// into the report (the clipboard is never used for them).
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <array>

// The size every chart picture has.
inline constexpr int kStatsChartWidth = 400;
inline constexpr int kStatsChartHeight = 250;

// Bars "20%" to "100%" of the five pentile values (percent; an unset value draws no bar).
QImage PentileChartImage(const std::array<float, 5> &pentiles);
// One slice per label with its value (percent of all answers); the legend gives each slice's share.
QImage ResponseFrequencyChartImage(const QList<QPair<QString, double>> &slices);
