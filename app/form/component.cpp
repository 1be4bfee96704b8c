/*
 * Notifies subscribed observers, in subscription order, when a property changes; open UpdateScopes
 * hold changes back as one pending flag, which is reported once when the depth returns to zero.
 */
#include "form/component.h"

#include <algorithm>

namespace tramor::form {

int Component::subscribe(Observer observer) {
    const int id = nextObserverId_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void Component::unsubscribe(int id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void Component::changed() {
    if (updateDepth_ > 0) {
        pendingChange_ = true;
        return;
    }
    // Indexed so an observer may unsubscribe while being notified.
    for (std::size_t i = 0; i < observers_.size(); ++i) {
        // Copied first, so an observer that unsubscribes itself does not destroy the function it
        // is running in.
        auto observer = observers_[i].second;
        observer();
    }
}

Component::UpdateScope::UpdateScope(Component& component) : component_(component) {
    ++component_.updateDepth_;
}

Component::UpdateScope::~UpdateScope() {
    if (--component_.updateDepth_ == 0 && component_.pendingChange_) {
        component_.pendingChange_ = false;
        component_.changed();
    }
}

}  // namespace tramor::form
