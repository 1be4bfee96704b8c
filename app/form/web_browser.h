#pragma once

#include "form/controls.h"
#include "form/page_host.h"

namespace tramor::form {

// A map view: a control whose content is a page held by a PageHost. Its tag
// becomes 1 once the page's document has completed.
class WebBrowser : public Control {
  public:
    using Control::Control;

    PageHost* host() const { return host_; }
    void attach(PageHost* host) { host_ = host; }

    // Runs when a page loaded into the browser has completed.
    Handler onDocumentComplete;

  private:
    PageHost* host_ = nullptr;
};

}  // namespace tramor::form
