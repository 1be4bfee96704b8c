/*
 * Answers page function calls for tests and filters the recorded calls by name.
 */
#include "form/doubles/recording_page.h"

namespace tramor::form {

PageCallResult RecordingPage::callFunction(const std::string& name,
                                           const std::vector<PageArgument>& arguments) {
    // A set failure answers every call before any lookup; such calls, like calls of unknown names,
    // are not recorded.
    if (failWith) {
        return {*failWith, 0};
    }
    const auto found = functions.find(name);
    if (found == functions.end()) {
        return {PageCallResult::Status::NotFound, 0};
    }
    calls.push_back({name, arguments});
    return {PageCallResult::Status::Ok, found->second(arguments)};
}

std::vector<RecordingPage::Call> RecordingPage::callsOf(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
        if (call.name == name) {
            found.push_back(call);
        }
    }
    return found;
}

}  // namespace tramor::form
