/*
 * Declares the host that lets the pages reach the main form through an interface. It keeps a
 * reference to the form, forwards the simple reads inline, and keeps a list of change
 * subscriptions that its destructor ends. The form must outlive the host, and copying is deleted
 * so that no two hosts unsubscribe the same ids.
 */
#pragma once

#include <utility>
#include <vector>

#include "main_form.h"
#include "pages/track_host.h"

namespace tramor {

// What the pages beside the documented form get of the main form.
class MainFormHost : public pages::TrackHost {
  public:
    explicit MainFormHost(TfmMain& form) : form_(form) {}
    // Ends the watches.
    ~MainFormHost() override;
    MainFormHost(const MainFormHost&) = delete;
    MainFormHost& operator=(const MainFormHost&) = delete;

    form::Dialogs& dialogs() override { return form_.dialogs; }
    form::Settings* settings() override { return form_.settings; }
    std::string caption() const override { return form_.fmMain.caption(); }
    int timeZoneHours() const override { return form_.process.timeZoneHours; }
    std::string decimalSeparator() const override { return form_.process.decimalSeparator; }
    bool imperialUnits() const override { return form_.rbImperial.checked(); }
    int heldTrackCount() const override { return form_.trackWorkspace.trackCount; }
    std::string writeHeldTracks(files::TrackSink& sink) const override;
    pages::ShownTrack shownTrack() const override;
    void showTracks(files::TrackSet tracks, files::FilePointTracks points) override;
    library::TrackSource downloadSource() const override;
    std::string pushpinHost() const override { return form_.pushpinHost(); }
    void watch(pages::HostChange change, std::function<void()> changed) override;
    // Replaces any callback set earlier on the form, so only the last one set is kept.
    void onTracksDownloaded(std::function<void()> downloaded) override {
        form_.onTracksDownloaded = std::move(downloaded);
    }

  private:
    form::Component& watched(pages::HostChange change) const;

    TfmMain& form_;
    // Each pair keeps the change kind and the id that subscribe returned, so the destructor can
    // find the same component again through watched.
    std::vector<std::pair<pages::HostChange, int>> watches_;
};

}  // namespace tramor
