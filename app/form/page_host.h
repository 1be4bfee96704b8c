#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace tramor::form {

// A typed argument of a page function call.
using PageArgument = std::variant<std::int16_t, std::int32_t, double, std::string>;

struct PageCallResult {
    enum class Status {
        Ok,        // the function ran; `value` is its numeric result
        NotFound,  // the page has no function of that name; nothing was called
        Failed,    // the call raised an error in the page
        NoScript,  // the page has no script engine (no document loaded)
    };
    Status status = Status::NotFound;
    double value = 0;
};

enum class BodyEvent { MouseDown, MouseUp, Click };

// The seam to one embedded browser holding a map page: load a page from text,
// run a script in its window, call one of its functions, and hear its events.
class PageHost {
  public:
    virtual ~PageHost() = default;

    virtual void loadHtml(const std::string& html) = 0;
    virtual void runScript(const std::string& script) = 0;
    virtual PageCallResult callFunction(const std::string& name,
                                        const std::vector<PageArgument>& arguments) = 0;
    // A call whose result nobody reads; a host may hold it back and send it
    // with the next call or script.
    virtual void queueCall(const std::string& name, const std::vector<PageArgument>& arguments) {
        callFunction(name, arguments);
    }

    // Called when a loaded document has completed.
    std::function<void()> onDocumentComplete;
    // Called for mouse down, mouse up and click anywhere on the page body.
    std::function<void(BodyEvent)> onBodyEvent;
};

}  // namespace tramor::form
