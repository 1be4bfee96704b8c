// The program's dialogs on Qt answer the keyboard: Enter takes the default,
// Escape cancels, and a question in the middle of work shows the normal cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "gui_support.h"
#include "qt/cursors.h"
#include "qt/qt_dialogs.h"
#include "support/temp_dir.h"

namespace tramor::qt {
namespace {

// One keyboard case: name becomes the test's suffix, typed replaces the title, and key must
// produce result and leave title in the model.
struct KeyCase {
    const char* name;
    const char* typed;
    Qt::Key key;
    form::ModalResult result;
    const char* title;
};

class TextDialogKeysTest : public ::testing::TestWithParam<KeyCase> {};

// Ctrl+A selects the existing "Mill" so the typed text replaces it; the key then closes the
// dialog.
TEST_P(TextDialogKeysTest, ThePlanTitleDialogAnswersTheKeyboard) {
    QtDialogs dialogs;
    form::TdlgPlanName model;
    model.edPlanTitle.setText("Mill");
    onModal([](QWidget& modal) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focus, GetParam().typed);
        pressKey(modal, GetParam().key);
    });
    // With Escape the model keeps "Mill", so the typed text reaches the model only when the dialog
    // ends with Ok.
    EXPECT_EQ(dialogs.showModal(model), GetParam().result);
    EXPECT_EQ(model.edPlanTitle.text(), GetParam().title);
}

// The lambda names each instance after KeyCase::name, giving
// Keys/TextDialogKeysTest.ThePlanTitleDialogAnswersTheKeyboard/EnterConfirms and /EscapeCancels.
INSTANTIATE_TEST_SUITE_P(Keys, TextDialogKeysTest,
                         ::testing::Values(KeyCase{"EnterConfirms", "Old mill", Qt::Key_Return,
                                                   form::ModalResult::Ok, "Old mill"},
                                           KeyCase{"EscapeCancels", "Old mill", Qt::Key_Escape,
                                                   form::ModalResult::Cancel, "Mill"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextDialogLimitTest, TheDialogSaysHowManyCharactersTheNameMayHave) {
    QtDialogs dialogs;
    form::TdlgPlanName model;
    model.edPlanTitle.setText("Mill");
    model.edPlanTitle.setMaxLength(15);
    QStringList said;
    onModal([&said](QWidget& modal) {
        // Finds the label that counts characters; an empty string means no such label was found.
        const auto room = [&modal] {
            for (QLabel* label : modal.findChildren<QLabel*>()) {
                if (label->text().contains("characters")) {
                    return label->text();
                }
            }
            return QString();
        };
        said << room();
        // Typed after "Mill" with no selection, so the limit of 15 cuts it: 4 + 11 characters
        // gives "Mill by the riv", and the rest is refused.
        QTest::keyClicks(QApplication::focusWidget(), " by the river, upstream");
        said << room();
        pressKey(modal, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.showModal(model), form::ModalResult::Ok);
    EXPECT_EQ(said, QStringList({"4 of at most 15 characters", "15 of at most 15 characters"}));
    EXPECT_EQ(model.edPlanTitle.text(), "Mill by the riv");
}

TEST(MessageBoxKeysTest, TheInternetQuestionTakesEnterAndEscape) {
    QtDialogs dialogs;
    const auto ask = [&dialogs] {
        return dialogs.messageBox("No network", "Tramor",
                                  form::MessageButtons::CancelTryAgainContinue);
    };
    // Return takes the default button, which for Cancel/Try again/Continue is expected to be Try
    // again; Escape gives Cancel.
    onModal([](QWidget& modal) { pressKey(modal, Qt::Key_Return); });
    EXPECT_EQ(ask(), form::MessageAnswer::TryAgain);
    onModal([](QWidget& modal) { pressKey(modal, Qt::Key_Escape); });
    EXPECT_EQ(ask(), form::MessageAnswer::Cancel);
}

TEST(MessageBoxKeysTest, AQuestionDuringWorkShowsTheNormalCursor) {
    QtDialogs dialogs;
    // The wait cursor is overridden for the whole test, standing in for device work in progress.
    const BusyCursor busy;
    Qt::CursorShape asked = Qt::WaitCursor;
    onModal([&asked](QWidget& modal) {
        asked = QGuiApplication::overrideCursor()->shape();
        pressKey(modal, Qt::Key_Return);
    });
    dialogs.messageBox("Saved", "Tramor", form::MessageButtons::Ok);
    EXPECT_EQ(asked, Qt::ArrowCursor);
    // Inside the box the cursor is an arrow, and afterwards the wait cursor is back, so the box
    // restores what it found.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST(FileDialogTest, OpenDialogsShowEveryTypeTheyReadAtOnce) {
    // "A|a|B|b" pairs become "A (a);;B (b)"; a non-empty fourth field adds a first entry listing
    // every pattern, with semicolons turned into spaces.
    EXPECT_EQ(qtFileFilter({"KML Files|*.kml|Track Files|*.trk|GPX Files|*.gpx", "", "",
                            "*.kml;*.trk;*.gpx"}),
              "*.kml *.trk *.gpx;;KML Files (*.kml);;Track Files (*.trk);;GPX Files (*.gpx)");
    // The trailing "|" leaves an empty pair, which adds no entry; with the fourth field empty
    // there is no combined entry.
    EXPECT_EQ(qtFileFilter({"Route Plan|*.rte|KML Files|*.kml|", "rte", "", ""}),
              "Route Plan (*.rte);;KML Files (*.kml)");
}

TEST(FileDialogTest, ANameTypedWithoutExtensionTakesTheChosenType) {
    testing_support::TempDir dir;
    QtDialogs dialogs;
    onModal([](QWidget& modal) {
        auto* types = modal.findChild<QComboBox*>("fileTypeCombo");
        auto* name = modal.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(types != nullptr && name != nullptr);
        types->setFocus();
        // Two steps down from KML select the third type, GPX.
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClick(types, Qt::Key_Down);
        name->setFocus();
        QTest::keyClicks(name, "ride");
        QTest::keyClick(name, Qt::Key_Return);
    });
    // "kml" is the default extension, yet the type chosen in the dialog decides it, so "ride"
    // comes back as "ride.gpx".
    const auto chosen = dialogs.saveFileName(
        {"KML Files|*.kml|Track Files|*.trk|GPX Files|*.gpx", "kml", dir.file(""), ""});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir.file("ride.gpx"));
}

// Types `typed` into the file name box of the next file dialog and presses Enter.
void typeFileName(const QString& typed) {
    // A failed ASSERT_NE here ends only the callback, but still fails the test.
    onModal([typed](QWidget& modal) {
        auto* name = modal.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
}

TEST(FileDialogTest, SeveralFilesAreChosenAtOnce) {
    testing_support::TempDir dir;
    dir.write("a.gpx", "x");
    dir.write("b.gpx", "x");
    QtDialogs dialogs;
    // Two quoted names in the name box choose both files, returned full-pathed in the order typed.
    typeFileName("\"a.gpx\" \"b.gpx\"");
    const std::vector<std::string> chosen =
        dialogs.openFileNames({"GPX Files|*.gpx", "", dir.file(""), ""});
    EXPECT_EQ(chosen, (std::vector<std::string>{dir.file("a.gpx"), dir.file("b.gpx")}));
}

TEST(FileDialogTest, AFolderIsChosen) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.file("trip"));
    QtDialogs dialogs;
    typeFileName("trip");
    // Typing a folder's name and pressing Enter returns that folder rather than opening it.
    EXPECT_EQ(dialogs.chooseFolder({"", "", dir.file(""), ""}), dir.file("trip"));
}

// A file that is opened or created, never replaced, is chosen without the
// question whether to replace it.
TEST(FileDialogTest, AFileThatIsNeverReplacedIsChosenWithoutAQuestion) {
    testing_support::TempDir dir;
    dir.write("library.sqlite", "x");
    QtDialogs dialogs;
    typeFileName("library.sqlite");
    // The file already exists, so with confirmation on the dialog would ask whether to replace it;
    // turning it off returns the name without the question.
    form::FileDialogOptions options{"Track libraries|*.sqlite", "sqlite", dir.file(""), ""};
    options.confirmReplace = false;
    const auto chosen = dialogs.saveFileName(options);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir.file("library.sqlite"));
}

}  // namespace
}  // namespace tramor::qt
