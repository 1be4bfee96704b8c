/*
 * Wraps a CLI11 app for tramor: add and addGroup register subcommands and record, keyed by each
 * command's address, its wrong-call sentence and, for leaf commands, its action. run wraps every
 * option description to the help layout and parses. Help exits 0, a parse error is rewritten into
 * one of the program's sentences and exits 2, and otherwise the deepest parsed command's action
 * runs. All commands must be registered before run. The free functions build validators that name
 * the option and the rejected value.
 */
#include "cli/command_line.h"

#include <iostream>
#include <sstream>

#include "form/number_text.h"

namespace tramor::cli {

namespace {

// "a, b or c"
std::string listed(const std::vector<std::string>& choices) {
    // Joins with ", " and puts " or " before the last: three choices give "a, b or c", one gives
    // it alone, none an empty string.
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    }
    return text;
}

// The name of the option an error of CLI11 begins with ("--track: ...").
std::string optionNamed(const std::string& message) {
    return message.substr(0, message.find(':'));
}

constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kOptionColumn = 30;

// The text with its paragraphs' lines broken at spaces to fit `width`;
// lines that start with a blank (a table) are kept as they are.
std::string wrapped(const std::string& text, std::size_t width = kHelpWidth) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A newline goes between input lines, so blank lines survive as paragraph breaks; a blank
        // first line is dropped because out is still empty.
        if (!out.empty()) {
            out += '\n';
        }
        if (line.starts_with(" ")) {
            out += line;
            continue;
        }
        std::size_t column = 0;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            // Greedy fill on whitespace-split words: with width 10, "aaa bbbb cc" keeps "aaa bbbb"
            // (8 columns) on one line and breaks before cc, since 8 + 1 + 2 = 11. A word longer
            // than the width is never split.
            if (column > 0 && column + 1 + word.size() > width) {
                out += '\n';
                column = 0;
            } else if (column > 0) {
                out += ' ';
                ++column;
            }
            out += word;
            column += word.size();
        }
    }
    return out;
}

// Breaks the options' descriptions to fit beside their names.
void wrapOptionTexts(CLI::App& command) {
    for (CLI::Option* option : command.get_options()) {
        // Descriptions get the 50 columns left of 80 beside the 30-column option names.
        option->description(wrapped(option->get_description(), kHelpWidth - kOptionColumn));
    }
    // The filter accepts all, so every registered subcommand is reached, not only parsed ones, and
    // all help texts are wrapped.
    for (CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; })) {
        wrapOptionTexts(*sub);
    }
}

}  // namespace

CommandLine::CommandLine(std::string exitStatus)
    : app_(
          "The Tramor companion on the command line: tracks, plans and POIs between files "
          "and the device, their statistics, the track library and geotagging.",
          "tramor"),
      exitStatus_(std::move(exitStatus)) {
    // The root takes exactly one command; a call without one fails to parse and gets the sentence
    // below.
    app_.require_subcommand(1);
    wrongCalls_[&app_] =
        "expected: tramor convert IN OUT, tramor download WHAT OUT or tramor upload WHAT IN, or "
        "another command of tramor --help";
    app_.get_formatter()->column_width(kOptionColumn);
    app_.footer(wrapped(exitStatus_ + " See tramor COMMAND --help."));
}

CLI::App& CommandLine::add(CLI::App& parent, const std::string& name, const std::string& summary,
                           const std::string& details, const std::string& wrongCall,
                           CommandAction action) {
    CLI::App& command = addGroup(parent, name, summary, details, wrongCall);
    // A leaf command takes no verbs, undoing the one that addGroup requires.
    command.require_subcommand(0);
    actions_[&command] = std::move(action);
    return command;
}

CLI::App& CommandLine::addGroup(CLI::App& parent, const std::string& name,
                                const std::string& summary, const std::string& details,
                                const std::string& wrongCall) {
    CLI::App& group = *parent.add_subcommand(name, summary);
    group.require_subcommand(1);
    // A command that tells its own exit status keeps it.
    const bool ownStatus = details.find("Exit status:") != std::string::npos;
    // With no details the shared exit-status text stands alone; details that tell their own exit
    // status stand alone; other details get the shared text after a blank line.
    group.footer(wrapped(details.empty() ? exitStatus_
                         : ownStatus     ? details
                                         : details + "\n\n" + exitStatus_));
    wrongCalls_[&group] = wrongCall;
    return group;
}

// The command the call chose: the deepest one parsed.
const CLI::App& CommandLine::chosen() const {
    // CLI11 lists only the subcommands parsed, and each level takes one, so following the first
    // one down reaches the command the call named.
    const CLI::App* command = &app_;
    while (!command->get_subcommands().empty()) {
        command = command->get_subcommands().front();
    }
    return *command;
}

// A parse error told as this program tells a wrong call.
std::string CommandLine::wrongCallMessage(const CLI::ParseError& error) const {
    const std::string message = error.what();
    // The validators' sentences name the option themselves.
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // CLI11 puts the option and ": " before the validator's sentence; that prefix is cut off
        // here.
        const std::size_t colon = message.find(": ");
        return colon == std::string::npos ? message : message.substr(colon + 2);
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        return message;
    }
    // An option left without its value is told by the option's name alone.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr &&
        message.starts_with("--")) {
        return optionNamed(message) + " needs a value";
    }
    const CLI::App& command = chosen();
    // Leftover words: when the first begins with a dash it is an option the command does not know;
    // other leftovers fall through to the command's wrong-call sentence.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::vector<std::string> extras = command.remaining();
        if (!extras.empty() && extras.front().starts_with("-")) {
            return "unknown option " + extras.front();
        }
    }
    const auto wrongCall = wrongCalls_.find(&command);
    return wrongCall == wrongCalls_.end() ? message : wrongCall->second;
}

int CommandLine::run(int argc, char** argv) {
    wrapOptionTexts(app_);
    try {
        app_.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app_.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        std::cerr << "tramor: " << wrongCallMessage(error) << "\n";
        return 2;
    }
    try {
        // The parse succeeded, so every group got its verb and the chosen command is a leaf
        // registered by add, which holds an action.
        return actions_.at(&chosen())();
    } catch (const WrongCall& wrong) {
        std::cerr << "tramor: " << wrong.message << "\n";
        return 2;
    }
}

CLI::Option* addTimeZone(CLI::App& command, int& hours, const std::string& description,
                         const std::string& name) {
    return command.add_option(name, hours, description)
        ->option_text("HOURS")
        ->transform(CLI::Validator(
            [name](std::string& value) {
                // Used as a transform, not a check: accepted text is rewritten to the plain
                // integer that the int option then reads; a non-empty return refuses the value
                // with that sentence.
                const auto whole = form::parseCellInteger(value);
                if (!whole || *whole < -12 || *whole > 12) {
                    return name + " takes whole hours from -12 to +12, not \"" + value + "\"";
                }
                value = std::to_string(*whole);
                return std::string();
            },
            "HOURS"));
}

CLI::Validator wholeNumberFrom(const std::string& option, long long least, long long most,
                               const std::string& unit) {
    // The same rewriting as addTimeZone with the caller's bounds; the empty description adds no
    // hint to the help.
    return CLI::Validator(
        [=](std::string& value) {
            const auto whole = form::parseCellInteger(value);
            if (!whole || *whole < least || *whole > most) {
                return option + " takes whole " + unit + " from " + std::to_string(least) + " to " +
                       std::to_string(most) + ", not \"" + value + "\"";
            }
            value = std::to_string(*whole);
            return std::string();
        },
        "");
}

CLI::Validator oneOf(const std::string& option, const std::vector<std::string>& choices) {
    return CLI::Validator(
        [=](const std::string& value) {
            for (const std::string& choice : choices) {
                if (value == choice) {
                    return std::string();
                }
            }
            return option + " takes " + listed(choices) + ", not \"" + value + "\"";
        },
        "");
}

}  // namespace tramor::cli
