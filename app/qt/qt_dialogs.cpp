/*
 * Shows the program's modal windows on Qt for the form layer. Each QtDialogs method builds a Qt
 * dialog from the form's options or model, runs it modally, and maps the outcome back to the
 * form's answer types; most of them hold an ArrowWhileAsking while they are shown. The file
 * dialogs share runFileDialog, which picks the starting folder, builds the filter with
 * qtFileFilter, and records a chosen file in the recent files when they are set. The text dialogs
 * share runTextDialog, which writes the typed text back into the model's edit only on OK.
 */
#include "qt/qt_dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "qt/built_in_pictures.h"
#include "qt/conversions.h"
#include "qt/cursors.h"

namespace tramor::qt {

namespace {

// Runs an edit-and-confirm dialog for one text field of a model.
form::ModalResult runTextDialog(QWidget* owner, const std::string& caption,
                                const std::string& label, form::Edit& edit,
                                QPushButton* extraButton = nullptr) {
    const ArrowWhileAsking asking;
    QDialog dialog(owner);
    dialog.setWindowTitle(qs(caption));
    // Every widget made here is parented to the dialog, directly or through its layouts, so all of
    // them go when the dialog leaves scope at either return.
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* line = new QLineEdit(qs(edit.text()));
    form->addRow(qs(label), line);
    // A maximum length of zero or less means no limit, so no limit is set and no count is shown.
    if (edit.maxLength() > 0) {
        line->setMaxLength(edit.maxLength());
        // The limit is said where the user types, not found by typing into it.
        auto* room = new QLabel;
        // For example, five characters typed with a limit of 40 read "5 of at most 40 characters".
        const auto showRoom = [room, line] {
            room->setText(QCoreApplication::translate("TextDialog", "%1 of at most %2 characters")
                              .arg(line->text().size())
                              .arg(line->maxLength()));
        };
        showRoom();
        // The label is the connection's context, so the connection ends with the label.
        QObject::connect(line, &QLineEdit::textChanged, room, showRoom);
        form->addRow(QString(), room);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The extra button comes in without a parent; adding it to the box gives it to the dialog,
    // which deletes it on either return.
    if (extraButton != nullptr) {
        buttons->addButton(extraButton, QDialogButtonBox::ActionRole);
    }
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel, Escape or closing the window leave the model's edit unchanged.
    if (dialog.exec() != QDialog::Accepted) {
        return form::ModalResult::Cancel;
    }
    // The line edit still exists here because the dialog is still in scope.
    edit.setText(line->text().toStdString());
    return form::ModalResult::Ok;
}

}  // namespace

// For example, the filter "Tracks|*.gpx;*.kml|All|*.*" gives "Tracks (*.gpx *.kml);;All (*.*)".
// With the file name "*.gpx;*.kml", the entry "*.gpx *.kml" comes before them.
QString qtFileFilter(const form::FileDialogOptions& options) {
    QStringList filters;
    // A wildcard file name, as the open dialogs give, shows every type it names at once.
    if (options.fileName.find('*') != std::string::npos) {
        filters << qs(options.fileName).split(';', Qt::SkipEmptyParts).join(' ');
    }
    const QStringList parts = qs(options.filter).split('|');
    // Parts are taken as name and pattern pairs; a trailing name with no patterns after it is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // It is copied because replace changes the string it is called on.
        QString patterns = parts[i + 1];
        filters << parts[i] + " (" + patterns.replace(';', ' ') + ")";
    }
    return filters.join(";;");
}

form::MessageAnswer QtDialogs::messageBox(const std::string& text, const std::string& caption,
                                          form::MessageButtons buttons) {
    const ArrowWhileAsking asking;
    QMessageBox box(owner_);
    box.setWindowTitle(qs(caption));
    box.setText(qs(text));
    // The answer is Ok however the box is closed.
    if (buttons == form::MessageButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return form::MessageAnswer::Ok;
    }
    if (buttons == form::MessageButtons::YesNo) {
        // No is the default: Enter never throws work away.
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Escape or closing the box gives No as well.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? form::MessageAnswer::Yes : form::MessageAnswer::No;
    }
    if (buttons == form::MessageButtons::SaveDiscardCancel) {
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        // Any result other than Save or Discard, such as Escape, counts as Cancel.
        switch (box.exec()) {
            case QMessageBox::Save:
                return form::MessageAnswer::Save;
            case QMessageBox::Discard:
                return form::MessageAnswer::Discard;
            default:
                return form::MessageAnswer::Cancel;
        }
    }
    // Any other button set gets Cancel, Try Again and Continue, with Try Again as the default.
    box.addButton(QMessageBox::Cancel);
    QPushButton* tryAgain = box.addButton(QMessageBox::tr("Try Again"), QMessageBox::AcceptRole);
    QPushButton* goOn = box.addButton(QMessageBox::tr("Continue"), QMessageBox::AcceptRole);
    box.setDefaultButton(tryAgain);
    box.exec();
    if (box.clickedButton() == tryAgain) {
        return form::MessageAnswer::TryAgain;
    }
    if (box.clickedButton() == goOn) {
        return form::MessageAnswer::Continue;
    }
    // Anything but the two added buttons, such as Cancel or closing the box, counts as Cancel.
    return form::MessageAnswer::Cancel;
}

std::int32_t QtDialogs::chooseColour(std::int32_t initial) {
    const ArrowWhileAsking asking;
    // The colour dialog returns an invalid colour when it is cancelled; the initial colour then
    // comes back unchanged.
    const QColor chosen = QColorDialog::getColor(fromColourRef(initial), owner_);
    return chosen.isValid() ? toColourRef(chosen) : initial;
}

namespace {

std::optional<std::string> firstOf(const QStringList& files) {
    // A cancelled dialog gives an empty list and so no name; otherwise only the first path is
    // taken.
    return files.isEmpty() ? std::nullopt : std::optional<std::string>(files.front().toStdString());
}

}  // namespace

std::optional<std::string> QtDialogs::openFileName(const form::FileDialogOptions& options) {
    return firstOf(runFileDialog(options, QFileDialog::AcceptOpen));
}

std::optional<std::string> QtDialogs::saveFileName(const form::FileDialogOptions& options) {
    return firstOf(runFileDialog(options, QFileDialog::AcceptSave));
}

std::vector<std::string> QtDialogs::openFileNames(const form::FileDialogOptions& options) {
    std::vector<std::string> files;
    for (const QString& file :
         runFileDialog(options, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles)) {
        files.push_back(file.toStdString());
    }
    return files;
}

std::optional<std::string> QtDialogs::chooseFolder(const form::FileDialogOptions& options) {
    return firstOf(runFileDialog(options, QFileDialog::AcceptOpen, QFileDialog::Directory));
}

QStringList QtDialogs::runFileDialog(const form::FileDialogOptions& options,
                                     QFileDialog::AcceptMode mode, QFileDialog::FileMode openMode) {
    const ArrowWhileAsking asking;
    // A folder the form names is taken as given; otherwise the dialog starts
    // where the user last opened or saved a file, never in the program's own folder.
    const QString folder = !options.initialFolder.empty() ? qs(options.initialFolder)
                           : recent_ != nullptr           ? recent_->startFolder()
                                                          : QDir::homePath();
    QFileDialog dialog(owner_, {}, folder, qtFileFilter(options));
    dialog.setAcceptMode(mode);
    // When the options ask for no confirmation, the dialog does not ask before replacing an
    // existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmReplace);
    // Only open dialogs take the file mode; save dialogs keep Qt's default mode.
    if (mode == QFileDialog::AcceptOpen) {
        dialog.setFileMode(openMode);
    } else if (!options.defaultExtension.empty()) {
        // A name typed without an extension takes the one of the chosen type.
        dialog.setDefaultSuffix(qs(options.defaultExtension));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) {
                             // For the filter "Tracks (*.gpx *.kml)", the match gives "gpx", the
                             // first extension in the patterns.
                             const QRegularExpressionMatch match =
                                 QRegularExpression(R"(\*\.(\w+))").match(filter);
                             if (match.hasMatch()) {
                                 dialog.setDefaultSuffix(match.captured(1));
                             }
                         });
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    // The recent files open on their pages; a folder is none of them.
    if (recent_ != nullptr && !chosen.isEmpty() && openMode != QFileDialog::Directory) {
        recent_->add(chosen.front());
    }
    return chosen;
}

form::ModalResult QtDialogs::showModal(form::TdlgStartLogo& model) {
    QDialog dialog(owner_, Qt::SplashScreen | Qt::FramelessWindowHint);
    dialog.setWindowTitle(qs(model.caption()));
    dialog.setFixedSize(model.width(), model.height());
    auto* picture = new QLabel(&dialog);
    // An image file beside the program is used when it loads; otherwise a built-in picture of the
    // model's size is drawn.
    QPixmap pixmap(QCoreApplication::applicationDirPath() + "/images/logostart.bmp");
    picture->setPixmap(pixmap.isNull() ? builtInSplash(model.width(), model.height()) : pixmap);
    picture->setGeometry(0, 0, model.width(), model.height());
    // The dialog is the timer's context, so the timer does nothing once the dialog is gone; the
    // logo closes itself after the model's interval and the result is always Ok.
    QTimer::singleShot(model.timerStart.interval(), &dialog, &QDialog::accept);
    dialog.exec();
    return form::ModalResult::Ok;
}

form::ModalResult QtDialogs::showModal(form::TdlgModifyTrackName& model) {
    auto* colourButton = new QPushButton(qs(model.btnColor.caption()));
    setCaptionColour(colourButton, model.colour());
    // The button's own caption is recoloured after each click, so it shows the model's colour as
    // it stands after the model's button handler has run.
    QObject::connect(colourButton, &QPushButton::clicked, colourButton, [&model, colourButton] {
        model.btnColor.click();
        setCaptionColour(colourButton, model.colour());
    });
    return runTextDialog(owner_, model.caption(), model.lblTrackName.caption(), model.edTrackName,
                         colourButton);
}

form::ModalResult QtDialogs::showModal(form::TdlgPlanName& model) {
    return runTextDialog(owner_, model.caption(), model.lblPlanTitle.caption(), model.edPlanTitle);
}

}  // namespace tramor::qt
