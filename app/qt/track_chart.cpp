/*
 * Drives the Data page's chart from the main form and the shared TrackFocus. A change of x axis,
 * tracks or chosen sensors ends in view_.showModel, whose modelShown signal runs showTracks to
 * rebuild the graphs. showTracks either fills the model's own series for the shown track or, off
 * the time-of-day axis with several tracks selected, empties them and adds a graph for each track
 * and series; sensor graphs follow on their own right-hand axes. tracks_ and keys_ run in
 * parallel, one entry per drawn track, and the crosshair code indexes both. Mouse moves publish
 * the point to the focus, and moves made by other views come back through showFocus.
 */
#include "qt/track_chart.h"

#include <QMouseEvent>
#include <algorithm>

#include "form/number_text.h"
#include "qt/chart_controls.h"
#include "qt/chart_export.h"
#include "qt/conversions.h"
#include "stats/units.h"
#include "tracks/compared_colours.h"

namespace tramor::qt {

namespace {

// Stands in the readout for a value the point lacks.
constexpr const char* kNoValue = "-";

// The series of one track differ by their lines, the tracks by their colours.
constexpr Qt::PenStyle kSeriesLines[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
// The same for the sensor channels, in the order of tracks::kSensorChannels.
constexpr Qt::PenStyle kSensorLines[] = {Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine};

// The colours the map draws the same tracks in.
std::vector<QColor> trackColours(const TfmMain& form, const std::vector<ChartedTrack>& tracks) {
    // The rows are the drawn tracks in order, and the t-th colour returned is used for tracks_[t].
    std::vector<int> rows;
    for (const ChartedTrack& track : tracks) {
        rows.push_back(track.track);
    }
    std::vector<QColor> colours;
    for (const std::int32_t colour : tracks::comparedTrackColours(form.trackWorkspace, rows)) {
        colours.push_back(fromColourRef(colour));
    }
    return colours;
}

// "   85 rpm   180 W": the sensor channels the point carries; most tracks have none.
std::string sensorTexts(const tracks::TrackPoint& point, const std::string& separator) {
    // Each carried value starts with three spaces, so the text appends straight onto the readout;
    // a point with no sensors gives an empty string.
    std::string texts;
    for (const tracks::SensorChannel channel : tracks::kSensorChannels) {
        if (const std::optional<double> value = sensorValue(point, channel)) {
            texts += "   " + form::formatFixed(*value, tracks::sensorDecimals(channel), separator) +
                     " " + tracks::sensorUnit(channel);
        }
    }
    return texts;
}

// Time of day gets an empty pointer; elapsed time shows seconds as h:m:s, and distance uses the
// plain ticker.
QSharedPointer<QCPAxisTicker> tickerFor(ChartX x) {
    switch (x) {
        case ChartX::TimeOfDay:
            break;
        case ChartX::ElapsedTime: {
            QSharedPointer<QCPAxisTickerTime> ticker(new QCPAxisTickerTime);
            ticker->setTimeFormat("%h:%m:%s");
            return ticker;
        }
        case ChartX::Distance:
            return QSharedPointer<QCPAxisTicker>(new QCPAxisTicker);
    }
    return {};
}

}  // namespace

TrackChart::TrackChart(TfmMain& form, ChartView& view, TrackFocus& focus, QWidget& lastCheckBox)
    : QObject(&view),
      form_(form),
      view_(view),
      focus_(focus),
      controls_(new ChartControls(lastCheckBox, lastCheckBox.parentWidget())),
      title_(new QCPTextElement(&view, QString(), QFont(view.font().family(), 11, QFont::Bold))),
      crosshair_(view) {
    setObjectName("trackChart");
    // The title takes a new first row of the layout, above the axis rect.
    view_.plotLayout()->insertRow(0);
    view_.plotLayout()->addElement(0, 0, title_);
    // The sensor axes start hidden; showSensors shows each one only while it has graphs.
    for (QCPAxis*& axis : sensorAxes_) {
        axis = view_.axisRect()->addAxis(QCPAxis::atRight);
        axis->grid()->setVisible(false);
        axis->setVisible(false);
    }
    // Mouse tracking lets mouseMove arrive with no button held, so the crosshair follows the
    // pointer.
    view_.setMouseTracking(true);
    connect(&view_, &ChartView::modelShown, this, &TrackChart::showTracks);
    connect(&view_, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* event) { followMouse(event->pos()); });
    connect(&focus_, &TrackFocus::moved, this,
            [this](TrackFocus::Place place, const QObject* source) {
                // Moves the chart made itself are skipped, so that followMouse's own move is not
                // drawn a second time.
                if (source != &view_) {
                    showFocus(place);
                }
            });
    // On time of day only the shown track is drawn, so a new selection of tracks needs no redraw.
    connect(&focus_, &TrackFocus::tracksChanged, this, [this] {
        if (x_ != ChartX::TimeOfDay) {
            view_.showModel();
        }
    });
    connect(controls_, &ChartControls::xChosen, this, &TrackChart::chooseX);
    connect(controls_, &ChartControls::sensorsChosen, &view_, &ChartView::showModel);
    connect(controls_, &ChartControls::saveChosen, this, &TrackChart::savePicture);
    // Draws once at construction, before any signal has come.
    view_.showModel();
}

void TrackChart::chooseX(ChartX x) {
    x_ = x;
    view_.setBottomTicker(tickerFor(x_));
    view_.showModel();
}

// The comparison and sensor graphs are removed first. The model's own graphs stay, because graph s
// is used as series s.
void TrackChart::showTracks() {
    for (QCPGraph* graph : compared_) {
        view_.removeGraph(graph);
    }
    compared_.clear();
    for (QCPGraph* graph : sensorGraphs_) {
        view_.removeGraph(graph);
    }
    sensorGraphs_.clear();
    tracks_.clear();
    keys_.clear();
    const form::Chart& model = form_.chartAltitude;
    if (x_ != ChartX::TimeOfDay && focus_.tracks().size() > 1) {
        showComparedTracks();
    } else {
        tracks_.push_back(shownChartedTrack(form_));
        keys_.push_back(tracks_.front().keys(x_, form_.units()));
        // On time of day, the series graphs are not re-keyed here, but keys_ still gets the
        // track's keys for the crosshair.
        if (x_ != ChartX::TimeOfDay) {
            for (std::size_t s = 0; s < model.series().size(); ++s) {
                setGraphData(*view_.graph(static_cast<int>(s)), model.series()[s], keys_.front());
            }
        }
    }
    showSensors();
    showTitleAndBottomAxis();
    // The crosshair is hidden, then drawn again only if the shared point lies on a drawn track.
    const TrackFocus::Place place = focus_.place();
    crosshair_.hide();
    showFocus(place);
}

void TrackChart::showComparedTracks() {
    // The tracks follow the focus order, so tracks_.front() is the track shown in the point grid.
    for (int track : focus_.tracks()) {
        tracks_.push_back(storedChartedTrack(form_, track));
        keys_.push_back(tracks_.back().keys(x_, form_.units()));
    }
    // The model's graphs are emptied and taken off the legend, so only the per-track graphs show.
    for (int s = 0; s < static_cast<int>(form_.chartAltitude.series().size()); ++s) {
        view_.graph(s)->data()->clear();
        view_.graph(s)->removeFromLegend();
    }
    const std::vector<QColor> colours = trackColours(form_, tracks_);
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        const std::vector<form::ChartSeries>& series = tracks_[t].series;
        for (std::size_t s = 0; s < series.size(); ++s) {
            // An empty series gets no graph, so compared_ can hold fewer graphs than tracks times
            // series.
            if (series[s].points.empty()) {
                continue;
            }
            QCPGraph* graph = view_.addGraph(view_.xAxis, view_.valueAxis(series[s].axis));
            // Colour marks the track and line style the series. For example, the second track's
            // first series is solid in the second colour.
            graph->setPen(QPen(colours[t], 1.5, kSeriesLines[s]));
            graph->setName(QString::fromStdString(tracks_[t].name) + " \u2014 " +
                           kChartSeriesNames[s]);
            setGraphData(*graph, series[s], keys_[t]);
            compared_.push_back(graph);
        }
    }
}

void TrackChart::showSensors() {
    const bool compared = tracks_.size() > 1;
    const std::vector<QColor> colours = trackColours(form_, tracks_);
    for (std::size_t c = 0; c < tracks::kSensorChannels.size(); ++c) {
        const tracks::SensorChannel channel = tracks::kSensorChannels[c];
        const std::string name = form_.languageLine(tracks::sensorNameLine(channel));
        bool carried = false;
        for (std::size_t t = 0; t < tracks_.size(); ++t) {
            const form::ChartSeries series =
                tracks::sensorSeries(channel, tracks_[t].sensorSamples(channel));
            // carried counts a track even when the channel is not chosen, so the channel stays
            // offered in the controls.
            carried = carried || !series.points.empty();
            if (series.points.empty() || !controls_->sensorChosen(channel)) {
                continue;
            }
            QCPGraph* graph = view_.addGraph(view_.xAxis, sensorAxes_[c]);
            // A single track uses the series' own colour; compared tracks use the track colour
            // with the channel's line style.
            graph->setPen(compared ? QPen(colours[t], 1.5, kSensorLines[c])
                                   : QPen(fromColourRef(series.colour), 1.5));
            graph->setName(
                QString::fromStdString(compared ? tracks_[t].name + " \u2014 " + name : name));
            setGraphData(*graph, series, keys_[t]);
            sensorGraphs_.push_back(graph);
        }
        controls_->offerSensor(channel, QString::fromStdString(name), carried);
        sensorAxes_[c]->setLabel(QString::fromStdString(tracks::sensorAxisTitle(channel, name)));
        // An axis with no graph is hidden, so unchosen or absent channels take no room.
        sensorAxes_[c]->setVisible(!sensorAxes_[c]->graphs().isEmpty());
    }
}

void TrackChart::showTitleAndBottomAxis() {
    QStringList names;
    for (const ChartedTrack& track : tracks_) {
        names << QString::fromStdString(track.name);
    }
    title_->setText(names.join(", "));
    const bool imperial = form_.units() == tracks::Units::Imperial;
    switch (x_) {
        case ChartX::TimeOfDay:
            view_.xAxis->setLabel({});
            break;
        case ChartX::ElapsedTime:
            view_.xAxis->setLabel("Elapsed time (h:m:s)");
            break;
        case ChartX::Distance:
            view_.xAxis->setLabel(imperial ? "Distance (mi)" : "Distance (km)");
            break;
    }
}

void TrackChart::followMouse(const QPoint& position) {
    // Moves outside the axis rect, or with nothing drawn, leave the crosshair and the focus as
    // they are.
    if (tracks_.empty() || !view_.axisRect()->rect().contains(position)) {
        return;
    }
    // The mouse's pixel is turned into an x value and matched to the first track's keys; a
    // negative result means there is no point to show.
    const int point = nearestPoint(keys_.front(), view_.xAxis->pixelToCoord(position.x()));
    if (point < 0) {
        return;
    }
    showCrosshair(0, point);
    // storePoint maps the charted point to its offset in the store. A negative result moves the
    // crosshair but leaves the focus unchanged.
    if (const int stored = tracks_.front().storePoint(point); stored >= 0) {
        focus_.moveTo({tracks_.front().track, stored}, &view_);
    }
}

void TrackChart::showFocus(TrackFocus::Place place) {
    // The first drawn track with the focus' row is used. If its point is not charted, nothing is
    // drawn, so the crosshair stays hidden.
    for (std::size_t drawn = 0; drawn < tracks_.size(); ++drawn) {
        if (tracks_[drawn].track != place.track) {
            continue;
        }
        if (const int charted = tracks_[drawn].chartedPoint(place.point); charted >= 0) {
            showCrosshair(drawn, charted);
        }
        return;
    }
}

void TrackChart::showCrosshair(std::size_t drawn, int point) {
    const double key = keys_[drawn][point];
    QStringList lines;
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        // Each other track is read at its point nearest the same key. For example, at 5.2 km the
        // compared track is read at its point nearest 5.2 km.
        const int at = t == drawn ? point : nearestPoint(keys_[t], key);
        if (at >= 0) {
            lines << readout(tracks_[t], at);
        }
    }
    crosshair_.showAt(key, lines.join('\n'));
}

QString TrackChart::readout(const ChartedTrack& track, int point) const {
    const bool imperial = form_.units() == tracks::Units::Imperial;
    const std::string& separator = form_.process.decimalSeparator;
    const auto fixed = [&separator](double value, int decimals) {
        return form::formatFixed(value, decimals, separator);
    };
    const auto index = static_cast<std::size_t>(point);
    // The distance is kept in metres; for example, 12 345 m reads 12.345 km.
    const double km = track.progress[index].distanceM / 1000;
    std::string distance =
        imperial ? fixed(stats::kilometresToMiles(km), 3) + " mi" : fixed(km, 3) + " km";
    std::string altitude = kNoValue;
    std::string speed = kNoValue;
    std::string heartRate = kNoValue;
    std::string sensors;
    // A point with no stored track point reads only the name, time and distance, with dashes for
    // the rest.
    if (const std::optional<tracks::TrackPoint>& at = track.points[index]) {
        if (at->elevation) {
            altitude = imperial ? fixed(stats::metresToFeet(*at->elevation), 0) + " ft"
                                : fixed(*at->elevation, 0) + " m";
        }
        if (at->speedKmh) {
            speed = imperial ? fixed(stats::kilometresToMiles(*at->speedKmh), 1) + " mph"
                             : fixed(*at->speedKmh, 1) + " km/h";
        }
        if (at->hasHeartRate()) {
            heartRate = fixed(*at->heartRate, 0) + " bpm";
        }
        sensors = sensorTexts(*at, separator);
    }
    return QString::fromStdString(track.name + ": " + track.times[index] + "   " + distance +
                                  "   " + altitude + "   " + speed + "   " + heartRate + sensors);
}

void TrackChart::savePicture() {
    form::FileDialogOptions options;
    options.filter = "PNG picture|*.png|SVG drawing|*.svg";
    options.defaultExtension = "png";
    // The file name suggested is the first track's name, or "chart" when nothing is drawn.
    options.fileName = tracks_.empty() ? "chart" : tracks_.front().name;
    const std::optional<std::string> path = form_.dialogs.saveFileName(options);
    if (!path) {
        return;
    }
    const QString error = saveChartPicture(view_, QString::fromStdString(*path));
    // A failed save is shown in a message box; a cancelled dialog does nothing.
    if (!error.isEmpty()) {
        form_.dialogs.messageBox(error.toStdString(), form_.fmMain.caption(),
                                 form::MessageButtons::Ok);
    }
}

}  // namespace tramor::qt
