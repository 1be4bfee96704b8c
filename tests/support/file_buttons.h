#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "testing/form_harness.h"

namespace tramor::testing_support {

// The main form with a folder of its own, and the file buttons pressed with a
// chosen file name as the user would pick it in the dialog.
class FileButtonsTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    void saveTracksAs(const std::string& path) {
        press(fm.btnSaveTrackFile, dialogs.saveNames, path);
    }
    void openTracks(const std::string& path) {
        press(fm.btnOpenTrackFile, dialogs.openNames, path);
    }
    void openPlans(const std::string& path) { press(fm.btnOpenPlan, dialogs.openNames, path); }
    void savePlansAs(const std::string& path) { press(fm.btnSavePlan, dialogs.saveNames, path); }
    void openPois(const std::string& path) { press(fm.btnOpenPoi, dialogs.openNames, path); }
    void savePoisAs(const std::string& path) { press(fm.btnSavePoi, dialogs.saveNames, path); }

    TempDir dir;

  private:
    static void press(form::Button& button, std::deque<std::optional<std::string>>& names,
                      const std::string& path) {
        names.push_back(path);
        button.click();
    }
};

}  // namespace tramor::testing_support
