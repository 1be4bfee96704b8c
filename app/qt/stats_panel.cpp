#include "qt/stats_panel.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include "form/number_text.h"
#include "qt/bindings.h"
#include "stats/held_points.h"
#include "stats/time_text.h"
#include "stats/track_stats.h"
#include "stats/units.h"
#include "tracks/chart_series.h"
#include "tracks/track_workspace.h"

namespace tramor::qt {

namespace {

constexpr int kGap = 8;
constexpr int kThinMargin = 2;

// The names of the figures, in the order of StatsPanel::Figure. The distance
// is the full one, along every point, unlike the logged distance of the Track
// Summaries.
constexpr const char* kFigureNames[] = {"Segments",
                                        "Full distance",
                                        "Total time",
                                        "Moving time",
                                        "Pauses",
                                        "Average speed",
                                        "Moving average",
                                        "Maximum speed",
                                        "Ascent",
                                        "Descent",
                                        "Altitude",
                                        "Heart rate",
                                        "Average heart rate",
                                        "Zone 1",
                                        "Zone 2",
                                        "Zone 3",
                                        "Zone 4",
                                        "Zone 5",
                                        "Cadence",
                                        "Power",
                                        "Temperature"};

constexpr const char* kSegmentsHint =
    "The track was read from a file in this many segments, each held as a track of its own; "
    "the figures are those of the whole track, and the gaps between its segments count as "
    "neither distance nor time.";

constexpr const char* kSensorHint =
    "The average over the points that carry a value / the highest value.";

constexpr const char* kDistanceHint =
    "The full distance, along every point of the track. The Track Summaries show the logged "
    "distance stored with the track, which leaves out steps while standing and steps shorter "
    "than 10 m.";

constexpr const char* kNoValue = "-";

constexpr const char* kMaxHeartRateSetting = "MaxHeartRate";
constexpr int kLowestMaxHeartRate = 100;
constexpr int kHighestMaxHeartRate = 250;

// Texts of the figures in one unit system, with the user's decimal separator.
class FigureTexts {
  public:
    FigureTexts(bool imperial, const std::string& separator)
        : imperial_(imperial), separator_(separator) {}

    std::string distance(double metres) const {
        const double km = metres / 1000;
        return imperial_ ? fixed(stats::kilometresToMiles(km), 3) + " mi" : fixed(km, 3) + " km";
    }
    std::string speed(const std::optional<double>& kmh) const {
        if (!kmh) {
            return kNoValue;
        }
        return imperial_ ? fixed(stats::kilometresToMiles(*kmh), 1) + " mph"
                         : fixed(*kmh, 1) + " km/h";
    }
    std::string height(double metres) const {
        return heightNumber(metres) + (imperial_ ? " ft" : " m");
    }
    std::string heightRange(const stats::Climb& climb) const {
        if (!climb.minElevationM || !climb.maxElevationM) {
            return kNoValue;
        }
        return heightNumber(*climb.minElevationM) + " to " + height(*climb.maxElevationM);
    }
    static std::string time(std::chrono::milliseconds span) {
        return tracks::formatDuration(static_cast<std::uint32_t>(stats::roundedSeconds(span)));
    }
    std::string beats(const std::optional<double>& rate) const {
        return rate ? fixed(*rate, 0) + " bpm" : kNoValue;
    }
    std::string beatRange(const stats::HeartRate& heart) const {
        return heart.min && heart.max ? fixed(*heart.min, 0) + " to " + beats(heart.max) : kNoValue;
    }
    // "85 / 102 rpm": the average and the highest value of a channel.
    std::string channel(const stats::ChannelFigures& figures, const char* unit,
                        int decimals) const {
        if (!figures.average || !figures.max) {
            return kNoValue;
        }
        return fixed(*figures.average, decimals) + " / " + fixed(*figures.max, decimals) + " " +
               unit;
    }

  private:
    std::string heightNumber(double metres) const {
        return fixed(imperial_ ? stats::metresToFeet(metres) : metres, 0);
    }
    std::string fixed(double value, int decimals) const {
        return form::formatFixed(value, decimals, separator_);
    }

    bool imperial_;
    const std::string& separator_;
};

// "Zone 2 (114-133)": the zone's heart rates, from its lower limit to the next
// zone's; the last zone is open upwards.
QString zoneName(std::size_t zone, const std::array<double, stats::kHeartRateZones + 1>& limits) {
    const QString name = QString("Zone %1 (%2").arg(zone + 1).arg(std::lround(limits[zone]));
    return zone + 1 < stats::kHeartRateZones
               ? name + QString("-%1)").arg(std::lround(limits[zone + 1]))
               : name + "+)";
}

}  // namespace

StatsPanel::StatsPanel(TfmMain& form, QWidget& pointGrid)
    : QGroupBox("Statistics", pointGrid.parentWidget()), form_(form), pointGrid_(pointGrid) {
    setObjectName("statsPanel");
    addFigures();
    placeBesideGrid();
    pointGrid_.installEventFilter(this);
    parentWidget()->installEventFilter(this);
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] { showFigures(); });
    follow(form_.gridTrack, this, [this] { refresh_.start(); });
    follow(form_.rbImperial, this, [this] { refresh_.start(); });
}

void StatsPanel::addFigures() {
    static_assert(std::size(kFigureNames) == kFigureCount);
    auto* figures = new QWidget;
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, kThinMargin, 0);
    // The values are right-aligned: only the widest name meets the widest value.
    grid->setHorizontalSpacing(kGap / 2);
    grid->setVerticalSpacing(0);
    for (int figure = 0; figure < kFigureCount; ++figure) {
        grid->addWidget(new QLabel(kFigureNames[figure]), figure, 0);
        auto* value = new QLabel(kNoValue);
        value->setObjectName(QString("stats") + QString(kFigureNames[figure]).remove(' '));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(value, figure, 1);
        values_[static_cast<std::size_t>(figure)] = value;
        names_[static_cast<std::size_t>(figure)] =
            qobject_cast<QLabel*>(grid->itemAtPosition(figure, 0)->widget());
    }
    for (QLabel* distance : {names_[kDistance], values_[kDistance]}) {
        distance->setToolTip(kDistanceHint);
    }
    for (QLabel* segments : {names_[kSegments], values_[kSegments]}) {
        segments->setToolTip(kSegmentsHint);
    }
    for (const Figure sensor : {kCadence, kPower, kTemperature}) {
        for (QLabel* label : {names_[sensor], values_[sensor]}) {
            label->setToolTip(kSensorHint);
        }
    }
    for (const Figure optional : {kSegments, kCadence, kPower, kTemperature}) {
        showRow(optional, false);
    }
    addMaximumHeartRate(*grid, kFigureCount);
    grid->setRowStretch(kFigureCount + 1, 1);
    scrollInBox(*figures);
}

void StatsPanel::scrollInBox(QWidget& figures) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("statsScroll");
    // Tab goes from the point grid to the maximum heart rate, as before the box scrolled.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(&figures);
    auto* box = new QVBoxLayout(this);
    // The scroll bar takes the side margins rather than the figures' width.
    const QMargins margins = box->contentsMargins();
    box->setContentsMargins(kThinMargin, margins.top(), 0, margins.bottom());
    box->addWidget(scroll);
}

void StatsPanel::addMaximumHeartRate(QGridLayout& grid, int row) {
    maxHeartRate_ = new QSpinBox;
    maxHeartRate_->setObjectName("statsMaxHeartRate");
    maxHeartRate_->setRange(kLowestMaxHeartRate, kHighestMaxHeartRate);
    maxHeartRate_->setSuffix(" bpm");
    maxHeartRate_->setValue(static_cast<int>(zones().maxHeartRate));
    grid.addWidget(new QLabel("Max heart rate"), row, 0);
    grid.addWidget(maxHeartRate_, row, 1);
    connect(maxHeartRate_, &QSpinBox::valueChanged, this, [this](int beatsPerMinute) {
        saveMaximumHeartRate(beatsPerMinute);
        refresh_.start();
    });
}

stats::HeartRateZones StatsPanel::zones() const {
    stats::HeartRateZones zones;
    if (form_.settings == nullptr) {
        return zones;
    }
    const auto kept = form::parseCellInteger(form_.settings->read(kMaxHeartRateSetting));
    if (kept && *kept >= kLowestMaxHeartRate && *kept <= kHighestMaxHeartRate) {
        zones.maxHeartRate = static_cast<int>(*kept);
    }
    return zones;
}

void StatsPanel::saveMaximumHeartRate(int beatsPerMinute) {
    if (form_.settings != nullptr) {
        form_.settings->write(kMaxHeartRateSetting, std::to_string(beatsPerMinute));
    }
}

bool StatsPanel::eventFilter(QObject* watched, QEvent* event) {
    // The page takes its size after the grid has its place.
    if ((watched == &pointGrid_ || watched == parentWidget()) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeBesideGrid();
    }
    return QGroupBox::eventFilter(watched, event);
}

void StatsPanel::placeBesideGrid() {
    const QRect grid = pointGrid_.geometry();
    const int left = grid.right() + 1 + kGap;
    setGeometry(left, grid.top(), parentWidget()->width() - left - kGap, grid.height());
}

std::vector<tracks::TrackPoint> StatsPanel::shownPoints(int& segments) const {
    const int track = form_.gridTrackName.row() - 1;
    const std::span<const tracks::TrackPoint> read = form_.fileTrackPoints.wholeTrackPoints(
        track, form_.trackWorkspace.rowsOfTrack(track).count);
    if (!read.empty()) {
        segments = form_.fileTrackPoints.segmentCount(track);
        return {read.begin(), read.end()};
    }
    segments = 1;
    const form::StringGrid& rows = form_.gridTrack;
    return stats::heldTrackPoints(rows, 1, rows.rowCount() - 1, form_.process.decimalSeparator,
                                  form_.process.timeZoneHours);
}

void StatsPanel::showRow(Figure figure, bool shown) {
    names_[static_cast<std::size_t>(figure)]->setVisible(shown);
    values_[static_cast<std::size_t>(figure)]->setVisible(shown);
}

void StatsPanel::showFigures() {
    stats::StatsSettings settings;
    settings.zones.maxHeartRate = maxHeartRate_->value();
    int segments = 1;
    const stats::TrackStats figures = stats::trackStats(shownPoints(segments), settings);
    const FigureTexts texts(form_.rbImperial.checked(), form_.process.decimalSeparator);
    const stats::Motion& motion = figures.motion;
    const stats::Climb& climb = figures.climb;
    const stats::HeartRate& heart = figures.heart;
    const stats::Sensors& sensors = figures.sensors;
    std::array<std::string, kFigureCount> shown{std::to_string(segments),
                                                texts.distance(motion.distanceM),
                                                FigureTexts::time(motion.totalTime),
                                                FigureTexts::time(motion.movingTime),
                                                FigureTexts::time(motion.pauseTime),
                                                texts.speed(motion.averageSpeedKmh),
                                                texts.speed(motion.movingAverageSpeedKmh),
                                                texts.speed(motion.maxSpeedKmh),
                                                texts.height(climb.ascentM),
                                                texts.height(climb.descentM),
                                                texts.heightRange(climb),
                                                texts.beatRange(heart),
                                                texts.beats(heart.average)};
    const auto limits = stats::zoneLimits(settings.zones);
    for (std::size_t zone = 0; zone < heart.zoneTime.size(); ++zone) {
        shown[kZone1 + zone] = heart.average ? FigureTexts::time(heart.zoneTime[zone]) : kNoValue;
        names_[kZone1 + zone]->setText(zoneName(zone, limits));
    }
    for (const auto& [figure, channel, channelFigures] :
         {std::tuple{kCadence, tracks::SensorChannel::Cadence, &sensors.cadence},
          std::tuple{kPower, tracks::SensorChannel::Power, &sensors.power},
          std::tuple{kTemperature, tracks::SensorChannel::Temperature, &sensors.temperature}}) {
        shown[figure] = texts.channel(*channelFigures, tracks::sensorUnit(channel),
                                      tracks::sensorDecimals(channel));
        showRow(figure, channelFigures->average.has_value());
    }
    for (std::size_t figure = 0; figure < shown.size(); ++figure) {
        values_[figure]->setText(QString::fromStdString(shown[figure]));
    }
    showRow(kSegments, segments > 1);
}

}  // namespace tramor::qt
