#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "form/doubles/memory_settings.h"
#include "form/doubles/scripted_dialogs.h"
#include "pages/held_tracks_copy.h"
#include "pages/track_host.h"

namespace tramor::pages {

// A main window for the pages' tests: its choices and tracks are fields,
// its dialogs are scripted, and what the pages asked of it is recorded.
class FakeHost : public TrackHost {
  public:
    form::Dialogs& dialogs() override { return scriptedDialogs; }
    form::Settings* settings() override { return &memorySettings; }
    std::string caption() const override { return "Tramor"; }
    int timeZoneHours() const override { return zoneHours; }
    std::string decimalSeparator() const override { return separator; }
    bool imperialUnits() const override { return imperial; }
    int heldTrackCount() const override { return trackCount; }
    std::string writeHeldTracks(files::TrackSink& sink) const override {
        held.replay(sink);
        return unreadHeld;
    }
    ShownTrack shownTrack() const override { return shown; }
    void showTracks(files::TrackSet tracks, files::FilePointTracks points) override {
        shownSets.push_back(std::move(tracks));
        shownPoints.push_back(std::move(points));
    }
    library::TrackSource downloadSource() const override { return {"device over USB"}; }
    std::string pushpinHost() const override { return "http://localhost"; }
    void watch(HostChange change, std::function<void()> changed) override {
        watchers_.emplace(change, std::move(changed));
    }
    void onTracksDownloaded(std::function<void()> downloaded) override {
        download = std::move(downloaded);
    }

    // Tells the watchers_ of `change`.
    void notify(HostChange change) {
        const auto [first, last] = watchers_.equal_range(change);
        for (auto watcher = first; watcher != last; ++watcher) {
            watcher->second();
        }
    }

    form::ScriptedDialogs scriptedDialogs;
    form::MemorySettings memorySettings;
    int zoneHours = 0;
    std::string separator = ".";
    bool imperial = false;
    int trackCount = 0;
    // The held tracks, and why some of them could not be handed over.
    HeldTracksCopy held;
    std::string unreadHeld;
    ShownTrack shown;
    std::vector<files::TrackSet> shownSets;
    std::vector<files::FilePointTracks> shownPoints;
    std::function<void()> download;

  private:
    std::multimap<HostChange, std::function<void()>> watchers_;
};

}  // namespace tramor::pages
