#pragma once

#include <functional>
#include <vector>

#include "form/controls.h"

namespace tramor::testing_support {

// The positions the bar takes while `work` runs, each change once.
inline std::vector<int> positionsDuring(form::ProgressBar& bar, const std::function<void()>& work) {
    std::vector<int> positions;
    const int id = bar.subscribe([&] {
        if (positions.empty() || positions.back() != bar.position()) {
            positions.push_back(bar.position());
        }
    });
    work();
    bar.unsubscribe(id);
    return positions;
}

}  // namespace tramor::testing_support
