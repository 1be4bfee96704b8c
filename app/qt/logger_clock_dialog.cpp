/*
 * Builds a dialog that shows a photo of the logger's screen above a date-and-time field and a
 * time-zone spin box, and turns the answer into a UTC instant. The constructor fills the field
 * from the camera's time when that parses, and from the current UTC time otherwise, so the user
 * usually only edits a few digits. loggerTime reads the field as a plain UTC value and subtracts
 * the zone's hours, giving the real instant that the screen's local time stands for.
 */
#include "qt/logger_clock_dialog.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include "geotag/photo_time.h"

namespace tramor::qt {

namespace {

// The picture never grows past this box. boundedTo keeps a smaller photo at its own size, so small
// photos are not enlarged.
const QSize kLargestPicture(720, 480);

// The photo scaled down while it is read, turned as the camera held it.
QLabel* photoPicture(const QString& path) {
    auto* label = new QLabel;
    label->setObjectName("clockPhoto");
    label->setAlignment(Qt::AlignCenter);
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken upright stands upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        // Scaling happens while the file is read, so a large photo is never fully decoded. For a
        // 4000×3000 photo the box is 720×480, and fitting 4000×3000 into it gives 640×480. For a
        // 600×400 photo the box becomes 600×400, so the photo keeps its size.
        reader.setScaledSize(size.scaled(kLargestPicture.boundedTo(size), Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    // A missing or unreadable file shows the reader's reason as text instead of a picture, and the
    // dialog still opens.
    if (image.isNull()) {
        label->setText("The photo cannot be shown: " + reader.errorString());
    } else {
        label->setPixmap(QPixmap::fromImage(image));
    }
    return label;
}

}  // namespace

LoggerClockDialog::LoggerClockDialog(const std::string& photoPath,
                                     const std::optional<std::string>& cameraTime, int zoneHours,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName("loggerClockDialog");
    setWindowTitle("Correction from the logger's clock");
    const QString path = QString::fromStdString(photoPath);
    auto* hint = new QLabel(
        "Type the date and time that the logger's screen shows in this photo. The clock "
        "correction becomes the difference between that and the camera's time.");
    hint->setWordWrap(true);
    shown_ = new QDateTimeEdit;
    shown_->setObjectName("loggerTime");
    shown_->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    // The field holds the screen's wall-clock time as a UTC value with no offset; the logger's
    // zone is applied only in loggerTime.
    shown_->setTimeSpec(Qt::UTC);
    QDateTime first = cameraTime ? QDateTime::fromString(QString::fromStdString(*cameraTime),
                                                         "yyyy:MM:dd HH:mm:ss")
                                 : QDateTime();
    first.setTimeZone(QTimeZone::utc());
    // A missing or malformed camera time gives an invalid QDateTime, so the field starts at the
    // current UTC time instead.
    shown_->setDateTime(first.isValid() ? first : QDateTime::currentDateTimeUtc());
    zone_ = new QSpinBox;
    zone_->setObjectName("loggerZone");
    zone_->setRange(-geotag::kMostZoneHours, geotag::kMostZoneHours);
    zone_->setValue(zoneHours);
    zone_->setSuffix(" h");
    zone_->setToolTip("The logger's offset from UTC: the time zone its screen shows.");
    auto* form = new QFormLayout;
    form->addRow("Time on the logger's screen", shown_);
    form->addRow("Logger's time zone", zone_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(photoPicture(path), 1);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The seconds are what the user most often types: they are chosen once
    // the dialog shows, since taking the focus chooses the first section.
    shown_->setFocus();
    // The zero-delay shot runs after the dialog has shown and focus has selected the first
    // section. With shown_ as the context, the shot is dropped if the field is already gone.
    QTimer::singleShot(0, shown_,
                       [this] { shown_->setSelectedSection(QDateTimeEdit::SecondSection); });
}

std::chrono::sys_seconds LoggerClockDialog::loggerTime() const {
    QDateTime shown = shown_->dateTime();
    // Marks the typed wall time as UTC, so toSecsSinceEpoch applies no local offset.
    shown.setTimeZone(QTimeZone::utc());
    // For example, a screen showing 10:00:25 with a zone of 8 h gives 02:00:25 UTC; a zone of -5 h
    // gives 15:00:25 UTC.
    return std::chrono::sys_seconds(std::chrono::seconds(shown.toSecsSinceEpoch())) -
           std::chrono::hours(zone_->value());
}

}  // namespace tramor::qt
