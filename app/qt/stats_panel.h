#pragma once

#include <QGroupBox>
#include <QTimer>
#include <array>

#include "main_form.h"
#include "main_form_pages.h"
#include "pages/stats_presenter.h"

class QGridLayout;
class QLabel;
class QSpinBox;

namespace tramor::qt {

// The "Statistics" box of the Track page: the figures of the track shown in
// the point grid, in the units chosen on the Data page. It sits to the right
// of the point grid and follows it when the window grows. The maximum heart
// rate that the zones are parts of is a setting, changed at the bottom of the box.
class StatsPanel : public QGroupBox {
  public:
    StatsPanel(TfmMain& form, QWidget& pointGrid);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void addFigures();
    void addMaximumHeartRate(QGridLayout& grid, int row);
    // The figures scroll where the box is lower than they need, as a track
    // with sensor channels in a small window.
    void scrollInBox(QWidget& figures);
    void placeBesideGrid();
    void showFigures();

    MainFormHost host_;
    pages::StatsPresenter presenter_;
    QWidget& pointGrid_;
    // Many changes of the grid come one after another; the figures follow once.
    QTimer refresh_;
    std::array<QLabel*, pages::kStatsFigureCount> names_{};
    std::array<QLabel*, pages::kStatsFigureCount> values_{};
    QSpinBox* maxHeartRate_ = nullptr;
};

}  // namespace tramor::qt
