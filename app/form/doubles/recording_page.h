#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "form/page_host.h"

namespace tramor::form {

// A page for tests: records what the program loads, runs and calls, and
// answers function calls from a table of results (unknown names: NotFound).
class RecordingPage : public PageHost {
  public:
    struct Call {
        std::string name;
        std::vector<PageArgument> arguments;
    };

    void loadHtml(const std::string& html) override { loaded.push_back(html); }
    void runScript(const std::string& script) override { scripts.push_back(script); }
    PageCallResult callFunction(const std::string& name,
                                const std::vector<PageArgument>& arguments) override;

    using Function = std::function<double(const std::vector<PageArgument>&)>;

    // Makes `name` a function of the page that returns `value`.
    void define(const std::string& name, double value = 0) {
        define(name, [value](const std::vector<PageArgument>&) { return value; });
    }
    void define(const std::string& name, Function function) {
        functions[name] = std::move(function);
    }
    // The calls made of one function.
    std::vector<Call> callsOf(const std::string& name) const;

    std::vector<std::string> loaded;
    std::vector<std::string> scripts;
    std::vector<Call> calls;
    std::map<std::string, Function> functions;
    // Answer for every call: NoScript stands for a document without a script engine.
    std::optional<PageCallResult::Status> failWith;
};

}  // namespace tramor::form
