#pragma once

#include <map>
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

    // Makes `name` a function of the page that returns `value`.
    void define(const std::string& name, double value = 0) { results[name] = value; }

    std::vector<std::string> loaded;
    std::vector<std::string> scripts;
    std::vector<Call> calls;
    std::map<std::string, double> results;
};

}  // namespace tramor::form
