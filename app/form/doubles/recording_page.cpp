#include "form/doubles/recording_page.h"

namespace tramor::form {

PageCallResult RecordingPage::callFunction(const std::string& name,
                                           const std::vector<PageArgument>& arguments) {
    const auto found = results.find(name);
    if (found == results.end()) {
        return {PageCallResult::Status::NotFound, 0};
    }
    calls.push_back({name, arguments});
    return {PageCallResult::Status::Ok, found->second};
}

}  // namespace tramor::form
