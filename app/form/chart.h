#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "form/controls.h"

namespace tramor::form {

// The vertical axes: one on the left and two on the right, the outer one
// beside the inner one.
enum class ChartAxis { Left, Right, OuterRight };
inline constexpr std::size_t kChartAxisCount = 3;
inline constexpr std::array<ChartAxis, kChartAxisCount> kChartAxes = {
    ChartAxis::Left, ChartAxis::Right, ChartAxis::OuterRight};

// A vertical axis; its title says what the series on it show, and in what unit.
struct ChartValueAxis {
    std::string title;
    bool visible = false;
};

// One point of a line series. A null point keeps its place on the x axis
// (and its label) but is not painted, so the line shows a gap there.
struct ChartPoint {
    double x = 0;
    double y = 0;
    bool isNull = false;
    std::string label;
    std::int32_t colour = 0;
};

struct ChartSeries {
    std::string name;
    std::int32_t colour = 0;
    ChartAxis axis = ChartAxis::Left;
    std::vector<ChartPoint> points;
};

// Model of a chart with a labelled bottom axis and three vertical axes. The
// series are filled in place; `publish` tells the view once they are complete.
class Chart : public Control {
  public:
    Chart(std::string name, std::vector<ChartSeries> series) : Control(std::move(name)) {
        series_ = std::move(series);
        clearAxes();
    }

    std::vector<ChartSeries>& series() { return series_; }
    const std::vector<ChartSeries>& series() const { return series_; }

    ChartValueAxis& axis(ChartAxis which) { return axes_[static_cast<std::size_t>(which)]; }
    const ChartValueAxis& axis(ChartAxis which) const {
        return axes_[static_cast<std::size_t>(which)];
    }
    // Leaves the left axis shown and the right ones hidden, all without titles.
    void clearAxes() { axes_ = {ChartValueAxis{{}, true}, {}, {}}; }

    std::string title;

    void publish() { changed(); }

  private:
    std::vector<ChartSeries> series_;
    std::array<ChartValueAxis, kChartAxisCount> axes_;
};

}  // namespace tramor::form
