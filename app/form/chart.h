#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "form/controls.h"

namespace tramor::form {

enum class ChartAxis { Left, Right };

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

// Model of a chart with a labelled bottom axis and two vertical axes. The
// series are filled in place; `publish` tells the view once they are complete.
class Chart : public Control {
  public:
    Chart(std::string name, std::vector<ChartSeries> series) : Control(std::move(name)) {
        series_ = std::move(series);
    }

    std::vector<ChartSeries>& series() { return series_; }
    const std::vector<ChartSeries>& series() const { return series_; }

    std::string title;
    std::string leftAxisTitle;
    std::string rightAxisTitle;
    bool rightAxisVisible = false;

    void publish() { changed(); }

  private:
    std::vector<ChartSeries> series_;
};

}  // namespace tramor::form
