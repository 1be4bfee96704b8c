#pragma once

// The main form without a window, for the commands that move tracks, plans
// and POIs as the window does: its dialogs answered from the command line.
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "main_form.h"
#include "platform/dynamic_modules.h"
#include "platform/freetype_glyphs.h"
#include "platform/system_clock.h"
#include "platform/system_serial_ports.h"
#include "platform/system_volumes.h"
#include "platform/termios_port.h"

namespace tramor::cli {

// Answers the file dialogs with the paths given on the command line and keeps
// the first message the program shows, which is then the command's error.
class CommandLineDialogs : public form::Dialogs {
  public:
    form::MessageAnswer messageBox(const std::string& text, const std::string&,
                                   form::MessageButtons) override;
    // What did not fit is told; the command goes on with what did.
    void notice(const std::string& text, const std::string&) override;
    std::int32_t chooseColour(std::int32_t initial) override { return initial; }
    std::optional<std::string> openFileName(const form::FileDialogOptions&) override {
        return take(openNames);
    }
    std::optional<std::string> saveFileName(const form::FileDialogOptions&) override {
        return take(saveNames);
    }
    form::ModalResult showModal(form::TdlgStartLogo&) override { return form::ModalResult::Ok; }
    form::ModalResult showModal(form::TdlgModifyTrackName&) override {
        return form::ModalResult::Cancel;
    }
    form::ModalResult showModal(form::TdlgPlanName&) override { return form::ModalResult::Cancel; }

    std::deque<std::string> openNames;
    std::deque<std::string> saveNames;
    std::string message;

  private:
    static std::optional<std::string> take(std::deque<std::string>& names);
};

// Nothing runs beside a conversion, so a wait has nothing to handle.
class NoEvents : public form::MessagePump {
  public:
    void processMessages() override {}
};

// Opens the fonts only when a plan is encoded: track and POI conversions need none.
class FontsOnDemand : public records::GlyphRenderer {
  public:
    records::GlyphBitmap renderGlyph(char16_t c) override;

  private:
    std::unique_ptr<platform::FreeTypeGlyphRenderer> renderer_;
};

// The main form on the platform, headless, its times shown `timeZoneHours`
// ahead of UTC.
struct Session {
    explicit Session(int timeZoneHours);

    CommandLineDialogs dialogs;
    platform::SystemClock clock;
    NoEvents pump;
    FontsOnDemand glyphs;
    platform::DynamicModules modules;
    platform::SystemVolumes volumes;
    platform::TermiosPort port;
    platform::SystemSerialPorts serialPorts;
    TfmMain fm;
};

// What a command moves.
enum class Kind { Tracks, Plans, Pois };

// Refuses (with WrongCall) a file read (`in`; empty when the command reads
// none) or written (`out`; likewise) whose extension names a kind other than
// `kind`, so that no file is written with the bytes of another kind under
// its name. Tracks have the formats of the table of track formats; plans and
// POIs their own three.
void refuseOtherKinds(Kind kind, const std::string& in, const std::string& out);

// The "tramor: " line of a failure; returns the exit status 1.
int fail(const std::string& message);

// Opens `path` as the page of `kind`'s Open button would.
void openFile(Session& session, Kind kind, const std::string& path);
// Saves what the page of `kind` holds to `path`; the exit status.
int saveFile(Session& session, Kind kind, const std::string& path);
// Presses the button of `kind` among the three.
void press(Kind kind, form::Button& tracks, form::Button& plans, form::Button& pois);
// Whether the page of `kind` holds something.
bool holdsSomething(TfmMain& fm, Kind kind);

}  // namespace tramor::cli
