#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tramor::cli {

// A call the command cannot take, found after its arguments were parsed: its
// message follows "tramor: " and the exit status is 2.
struct WrongCall {
    std::string message;
};

// What a command does once its call has been parsed; its exit status (0
// done, 1 failed). May throw WrongCall.
using CommandAction = std::function<int()>;

// The tramor command line: each command registers its arguments, help texts
// and action here; run() parses a call, prints help or the reason a call is
// wrong in a sentence of the program's own, and runs the command chosen.
class CommandLine {
  public:
    // `exitStatus` ends the help of every command.
    explicit CommandLine(std::string exitStatus);

    CLI::App& root() { return app_; }
    // A command of `parent` (or a verb of a command): `summary` in one line,
    // `details` after its options in its help. `wrongCall` is told when its
    // arguments are missing or too many.
    CLI::App& add(CLI::App& parent, const std::string& name, const std::string& summary,
                  const std::string& details, const std::string& wrongCall, CommandAction action);
    // A command that holds verbs: one of them must be given.
    CLI::App& addGroup(CLI::App& parent, const std::string& name, const std::string& summary,
                       const std::string& details, const std::string& wrongCall);

    // The exit status of the call: 0 for help, 2 for a wrong call, else the command's.
    int run(int argc, char** argv);

  private:
    std::string wrongCallMessage(const CLI::ParseError& error) const;
    const CLI::App& chosen() const;

    CLI::App app_;
    std::string exitStatus_;
    std::map<const CLI::App*, std::string> wrongCalls_;
    std::map<const CLI::App*, CommandAction> actions_;
};

// The options the commands share, each refusing a wrong value with a
// sentence that names the option and the value.
//
// A time zone in whole hours from -12 to +12.
CLI::Option* addTimeZone(CLI::App& command, int& hours, const std::string& description,
                         const std::string& name = "--tz");
// A whole number from `least` to `most` of `unit` ("seconds").
CLI::Validator wholeNumberFrom(const std::string& option, long long least, long long most,
                               const std::string& unit);
// One of the `choices`.
CLI::Validator oneOf(const std::string& option, const std::vector<std::string>& choices);

}  // namespace tramor::cli
