#pragma once

#include <QFileDialog>
#include <QWidget>

#include "form/dialogs.h"
#include "qt/recent_files.h"

namespace tramor::qt {

// Modal windows of the program on Qt: message boxes, file and colour
// dialogs, and the program's own dialogs built from their models.
class QtDialogs : public form::Dialogs {
  public:
    explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    // The chosen files join these, and the dialogs start in the newest one's folder.
    void setRecentFiles(RecentFiles* recent) { recent_ = recent; }

    form::MessageAnswer messageBox(const std::string& text, const std::string& caption,
                                   form::MessageButtons buttons) override;
    std::int32_t chooseColour(std::int32_t initial) override;
    std::optional<std::string> openFileName(const form::FileDialogOptions& options) override;
    std::optional<std::string> saveFileName(const form::FileDialogOptions& options) override;
    std::vector<std::string> openFileNames(const form::FileDialogOptions& options) override;
    std::optional<std::string> chooseFolder(const form::FileDialogOptions& options) override;
    form::ModalResult showModal(form::TdlgStartLogo& dialog) override;
    form::ModalResult showModal(form::TdlgModifyTrackName& dialog) override;
    form::ModalResult showModal(form::TdlgPlanName& dialog) override;

  private:
    QStringList runFileDialog(const form::FileDialogOptions& options, QFileDialog::AcceptMode mode,
                              QFileDialog::FileMode openMode = QFileDialog::ExistingFile);

    QWidget* owner_;
    RecentFiles* recent_ = nullptr;
};

// The dialog's "Name|*.ext|Name|*.ext" filter as a Qt file dialog filter.
QString qtFileFilter(const form::FileDialogOptions& options);

}  // namespace tramor::qt
