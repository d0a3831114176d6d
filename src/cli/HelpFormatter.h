#pragma once

#include <CLI/CLI.hpp>

// How korvelo-cli's help looks: the usage line first (the command's options spelled out, not
// "[OPTIONS]"), then the summary, the arguments, the options, the commands and the details. Every
// text is wrapped to 80 columns here, so no text in the command table is wrapped by hand.
class HelpFormatter : public CLI::Formatter
{
public:
    HelpFormatter();

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;
    // "Usage: korvelo-cli convert PROJECT.kvo --output FILE [--output FILE ...] [--sort COLUMN
    // ...]"; a group lists each of its commands' usage lines.
    std::string make_usage(const CLI::App* app, std::string name) const override;
    // Every command under app, groups spelled out: "key set", "key clear".
    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override;
    std::string make_option_name(const CLI::Option* option, bool isPositional) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;

private:
    std::string UsageLine(const CLI::App* command, const std::string& name,
                          const std::string& lead) const;
    void ListCommands(const CLI::App* app, const std::string& prefix, std::string& out) const;
};
