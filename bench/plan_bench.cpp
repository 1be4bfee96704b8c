// Encoding and decoding a full multi-plan image: 50 plans of 50 points with
// names in Latin and Chinese, glyphs drawn by FreeType.
#include <benchmark/benchmark.h>

#include "form/number_text.h"
#include "form/utf.h"
#include "platform/freetype_glyphs.h"
#include "testing/form_harness.h"

namespace {

// Fills all kMaxPlans plans with 50 points each. Each title goes both into grid row k+1 and into
// the plan's info.
void fillFiftyPlans(tramor::TfmMain& fm) {
    // There are 17 characters, and name (k,p) takes index (k*50+p) % 17, so neighbouring points
    // and plans get different glyphs.
    const std::u16string hanzi = u"山水河湖林峰桥塔寺村镇城港站路街口";
    for (int k = 0; k < tramor::records::kMaxPlans; ++k) {
        const std::string title = "Route " + std::to_string(k);
        fm.gridPlanName.setCell(0, k + 1, title);
        fm.plans.planInfos[static_cast<std::size_t>(k)].setTitle(title);
        fm.plans.planInfos[static_cast<std::size_t>(k)].pointCount = 50;
        for (int p = 1; p <= 50; ++p) {
            std::u16string name = u"Point ";
            name += hanzi[static_cast<std::size_t>((k * 50 + p) % hanzi.size())];
            // A letter from A to Z, picked by p % 26, completes each name.
            name += static_cast<char16_t>(u'A' + p % 26);
            fm.plans.store(k).setCell(0, p, tramor::form::utf16ToUtf8(name));
            // Latitude is 46 + k*0.01 + p*0.001 with five decimals, so k=2, p=3 gives "46.02300".
            // Longitude repeats across plans.
            fm.plans.store(k).setCell(1, p,
                                      tramor::form::formatFixed(46 + k * 0.01 + p * 0.001, 5, "."));
            fm.plans.store(k).setCell(2, p, tramor::form::formatFixed(7 + p * 0.001, 5, "."));
        }
    }
    // The count is set after the stores, so the encoder sees all plans.
    fm.plans.planCount = tramor::records::kMaxPlans;
}

void BM_EncodeDecodeFiftyPlans(benchmark::State& state) {
    tramor::form::ScriptedDialogs dialogs;
    tramor::form::VirtualClock clock;
    tramor::form::CountingPump pump;
    tramor::platform::FreeTypeGlyphRenderer glyphs;
    tramor::form::FakeModules modules;
    tramor::form::ListedVolumes volumes;
    tramor::form::ScriptedPort port;
    tramor::form::ListedSerialPorts serialPorts;
    // Every dependency is a test double except the real FreeType glyph renderer.
    tramor::TfmMain fm({dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts});
    fillFiftyPlans(fm);
    for (auto _ : state) {
        // The decode gives back the plans that were encoded, ready for the next round.
        const auto result = fm.encodePlanImageV2();
        fm.decodePlanImageV2();
        benchmark::DoNotOptimize(result.length);
    }
    state.counters["plans"] = fm.plans.planCount;
}
BENCHMARK(BM_EncodeDecodeFiftyPlans)->Unit(benchmark::kMillisecond);

}  // namespace
