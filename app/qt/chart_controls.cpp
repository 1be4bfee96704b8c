/*
 * Builds a row of widgets that sits just right of another widget on the same parent and moves with
 * it. The sensor check boxes start disabled and unnamed until offerSensor enables and names them.
 * Their clicks, the axis choice and the save button reach the owner only through the three
 * signals, while sensorChosen reads a box's state. An event filter on the followed widget places
 * the row again on each of its moves and resizes.
 */
#include "qt/chart_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tramor::qt {

namespace {

constexpr int kGap = 8;

// In the order of tracks::kSensorChannels.
constexpr const char* kSensorBoxNames[] = {"chartCadence", "chartPower", "chartTemperature"};

}  // namespace

ChartControls::ChartControls(QWidget& after, QWidget* parent)
    : QWidget(parent), after_(after), axis_(new QComboBox(this)) {
    setObjectName("chartControls");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (std::size_t c = 0; c < sensors_.size(); ++c) {
        auto* box = new QCheckBox(this);
        box->setObjectName(kSensorBoxNames[c]);
        box->setEnabled(false);
        row->addWidget(box);
        connect(box, &QCheckBox::clicked, this, &ChartControls::sensorsChosen);
        sensors_[c] = box;
    }
    row->addSpacing(kGap);
    auto* label = new QLabel("X axis", this);
    label->setBuddy(axis_);
    axis_->setObjectName("chartXAxis");
    // In the order of ChartX.
    axis_->addItems({"Time of day", "Elapsed time", "Distance"});
    auto* save = new QPushButton("Save chart...", this);
    save->setObjectName("btnSaveChart");
    row->addWidget(label);
    row->addWidget(axis_);
    row->addSpacing(kGap);
    row->addWidget(save);
    // Connecting after addItems keeps the filling of the list from emitting xChosen for the first
    // item.
    connect(axis_, &QComboBox::currentIndexChanged, this,
            [this](int index) { emit xChosen(static_cast<ChartX>(index)); });
    connect(save, &QPushButton::clicked, this, &ChartControls::saveChosen);
    after_.installEventFilter(this);
    placeAfter();
}

bool ChartControls::sensorChosen(tracks::SensorChannel channel) const {
    return sensors_[static_cast<std::size_t>(channel)]->isChecked();
}

void ChartControls::offerSensor(tracks::SensorChannel channel, const QString& name, bool carried) {
    QCheckBox* box = sensors_[static_cast<std::size_t>(channel)];
    box->setEnabled(carried);
    if (!carried) {
        box->setChecked(false);
    }
    // Only a new name changes the row's width, so only then is the row placed again.
    if (box->text() != name) {
        box->setText(name);
        placeAfter();
    }
}

bool ChartControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &after_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeAfter();
    }
    return QWidget::eventFilter(watched, event);
}

void ChartControls::placeAfter() {
    const QRect box = after_.geometry();
    const QSize size = sizeHint();
    // right() is the last pixel column, so right() + 1 is the first one past the widget. The row
    // is centred on it: a widget at y 100 and 20 high has centre y 109, so a row 24 high starts at
    // y 97.
    setGeometry(box.right() + 1 + kGap, box.center().y() - size.height() / 2, size.width(),
                size.height());
}

}  // namespace tramor::qt
