#pragma once

#include <functional>

namespace tramor::map {

// Turns a page's event into a call of a form method: the page calls it with
// dispatch id 0, the id a browser uses to run an event handler object.
class CFunctionObject {
  public:
    explicit CFunctionObject(std::function<void()> method) : method_(std::move(method)) {}

    void Invoke(int dispatchId) const {
        if (dispatchId == 0 && method_) {
            method_();
        }
    }

  private:
    std::function<void()> method_;
};

}  // namespace tramor::map
