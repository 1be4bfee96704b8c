#pragma once

#include <QTabWidget>
#include <QWidget>
#include <map>

#include "main_form.h"

namespace tramor::qt {

// The main window: one widget for every visible component of the form, laid
// out as the form design places them, and a QTimer for every timer.
class MainWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MainWindow(TfmMain& form, QWidget* parent = nullptr);

    // The widget that shows the component of that name, or null.
    QWidget* widgetFor(const std::string& name) const;

  protected:
    // Closing the window keeps its size and place and releases the device libraries.
    void closeEvent(QCloseEvent* event) override;
    // The grids, maps and chart take what the window grows by.
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* parentWidgetOf(const form::Control& control) const;
    void buildPages();
    void bindTimer(form::Timer& timer);
    // The size and place the window had when it was last closed.
    void restoreWindowGeometry();
    // Ctrl+O, Ctrl+S, Ctrl+D, Ctrl+U and Ctrl+M press Open, Save, download,
    // upload and Draw of the page shown.
    void addShortcuts();
    void pressOnShownPage(form::Button* TfmMain::PageButtons::*which);

    TfmMain& form_;
    QTabWidget* pages_ = nullptr;
    std::map<const form::Component*, QWidget*> widgets_;
};

}  // namespace tramor::qt
