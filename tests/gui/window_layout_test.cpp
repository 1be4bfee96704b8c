// The window in each shipped language: every caption fits its control, at the
// scale the test runs in (also registered at 200 %).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "form/doubles/memory_settings.h"
#include "gui_support.h"
#include "qt/bindings.h"
#include "qt/main_window.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

// The width a control needs to show its caption whole.
int neededWidth(QWidget& widget) {
    // The width is measured in the widget's own font, so the check follows the scale and the
    // language it runs in.
    const QFontMetrics metrics = widget.fontMetrics();
    if (auto* box = qobject_cast<QGroupBox*>(&widget)) {
        // A group box needs its title's advance plus 8 pixels of margin; push buttons below get
        // the same.
        return metrics.horizontalAdvance(box->title()) + 8;
    }
    if (qobject_cast<QCheckBox*>(&widget) != nullptr ||
        qobject_cast<QRadioButton*>(&widget) != nullptr) {
        // Check boxes and radio buttons also draw an indicator, so their size hint is used instead
        // of the text alone.
        return widget.sizeHint().width();
    }
    if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        return metrics.horizontalAdvance(button->text()) + 8;
    }
    // Labels that show a pixmap fall through and need 0.
    if (auto* label = qobject_cast<QLabel*>(&widget);
        label != nullptr && label->pixmap().isNull()) {
        // A label cuts a text that does not fit; its whole text is what must fit.
        const QVariant full = label->property(kFullTextProperty);
        // When kFullTextProperty is set it holds the uncut text, which is what the check measures;
        // otherwise the label's current text is used.
        return metrics.horizontalAdvance(full.isValid() ? full.toString() : label->text());
    }
    // Any other widget needs 0, so the check always passes for it.
    return 0;
}

class WindowLayoutTest : public ::testing::TestWithParam<const char*>,
                         protected testing::FormHarness {
  protected:
    void SetUp() override {
        fm.process.startDirectory = TRAMOR_BIN_DIR;
        // The language is chosen through the settings, the combo is filled and the change is
        // applied; the assert confirms the language was found and selected.
        settings.write("Language", GetParam());
        fm.settings = &settings;
        fm.FillLanguageCombo(false);
        fm.comboLangChange();
        ASSERT_EQ(fm.comboLang.text(), GetParam());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    form::MemorySettings settings;
    // The window is built when the fixture is constructed, before SetUp switches the language, so
    // its captions must follow that change.
    MainWindow window{fm};
};

TEST_P(WindowLayoutTest, EveryCaptionFitsItsControl) {
    // Each page is made active in turn so that its widgets become visible and are checked.
    for (form::TabSheet* sheet : fm.pgctlMain.pages()) {
        fm.pgctlMain.setActivePage(*sheet);
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            // Hidden widgets and widgets without an object name are skipped; the name is also what
            // a failure prints.
            if (!widget->isVisible() || widget->objectName().isEmpty()) {
                continue;
            }
            EXPECT_LE(neededWidth(*widget), widget->width())
                << widget->objectName().toStdString() << " on " << sheet->name();
        }
    }
    fm.pgctlMain.setActivePage(fm.sheetTrack);
    // A screenshot of the track page is saved for each language.
    EXPECT_TRUE(saveScreenshot(window, QString("window-") + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowLayoutTest, ::testing::Values("English", "简体中文"),
                         [](const auto& info) {
                             // The parameter is turned into an ASCII test name, since the Chinese
                             // parameter cannot name the test itself.
                             return std::string(info.index == 0 ? "English" : "SimplifiedChinese");
                         });

}  // namespace
}  // namespace tramor::qt
