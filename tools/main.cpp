// ostrel: renders audio files through the built Ostrel plug-ins, loaded as a host loads them.
// Exit status: 0 on success, 1 when a render or query fails, 2 for a bad command line.

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/info_command.h"
#include "tools/interrupt_cleanup.h"
#include "tools/letter_case.h"
#include "tools/number_text.h"
#include "tools/option_suggestion.h"
#include "tools/output_format.h"
#include "tools/parameter_names.h"
#include "tools/render_command.h"
#include "tools/render_summary.h"
#include "tools/tool_error.h"
#include "tools/version.h"

namespace ostrel::tool {

namespace {

constexpr int kFailed = 1;
// More than any layout a file type names; raw input is otherwise unbounded.
constexpr int kMostRawChannels = 1024;
constexpr int kBadCommandLine = 2;

// Printed alone on standard error when no command is given, and also the head of the top-level
// --help. It ends in a newline, so the one that make_usage adds becomes the blank line before the
// paragraph.
const std::string kUsage =
    "Usage: ostrel render IN OUT [options]       process IN into OUT\n"
    "       ostrel render --demo OUT [options]   render the built-in demo signal into OUT\n"
    "       ostrel info [--via vst2|vst3|au] [--plugin PATH]\n"
    "       ostrel --help | --version\n";

const std::string kRenderExamples =
    "Examples:\n"
    "  ostrel render take.flac take-crushed.flac --downrez 0.2 --bright 0.5\n"
    "  ostrel render drums.wav drums.wav --automation sweep.txt   # in place is safe\n"
    "  ostrel render take.wav take.mp3 -C 0.8                     # a small MP3\n"
    "  sox take.flac -t wav - | ostrel render - - --type wav | aplay\n"
    "\n"
    "man ostrel describes every option, the automation file and the exit status.";

// Wide enough for "--precision single|double".
constexpr std::size_t kHelpColumn = 29;

// CLI11's help, opening with our usage lines and a paragraph: its own usage line cannot say that
// IN is left out with --demo. A command's description stays the line the top-level help lists.
class HelpLayout : public CLI::Formatter {
 public:
  HelpLayout(std::string usage, std::string about) : usage_(std::move(usage)), about_(std::move(about)) {
    column_width(kHelpColumn);
  }
  // CLI11 prints the description ahead of the usage lines. It is left empty here because
  // make_usage already brings the paragraph, and returning the description would put a second
  // introduction above it.
  std::string make_description(const CLI::App*) const override { return ""; }
  std::string make_usage(const CLI::App*, std::string) const override { return usage_ + "\n" + about_ + "\n"; }

 private:
  std::string usage_;
  std::string about_;
};

// The default is shown with three decimals, so 0.5 reads "(default 0.500)". snprintf bounds the
// text to the buffer: a name too long for it would cut the end of the line, at 79 characters.
std::string parameterHelp(const ParameterSpec& parameter) {
  char text[80];
  std::snprintf(text, sizeof text, "%s, 0 to 1 (default %.3f)", std::string(parameter.name).c_str(),
                static_cast<double>(parameter.defaultValue()));
  return text;
}

// What the user typed, checked once CLI11 has split the command line, so that every value error
// has one form: "--option: what is wrong". Unset: the option was not given.
struct RenderArguments {
  // The words that belong to no option, in the order typed; run() appends those that followed
  // "--". Their meaning as IN or OUT depends on --demo and -n, and is settled in toRenderOptions.
  std::vector<std::string> files;
  bool demo = false;
  // Indexed by ParameterSpec::index, as RenderOptions::parameters is. An empty entry means that
  // the parameter was not on the command line, which differs from one typed with its default
  // value.
  std::array<std::optional<std::string>, kNumParameters> parameters;
  std::optional<std::string> precision, block, format, type, compression, automation, via, plugin, verbosity;
  bool quiet = false;
  bool force = false;
  bool showProgress = false;
  bool null = false;
  std::optional<std::string> inType, inRate, inChannels, inFormat;
};

struct InfoArguments {
  std::vector<std::string> files;
  std::optional<std::string> via, plugin;
};

// Shared by render and info, so that both accept the same names in any letter case and refuse
// others with the same message.
PluginFormat parseVia(const std::string& text) {
  for (const PluginFormat format : {PluginFormat::kVst2, PluginFormat::kVst3, PluginFormat::kAudioUnit})
    if (equalIgnoringCase(text, pluginKind(format).viaName)) return format;
  throw UsageError("--via: '" + text + "' is not vst2, vst3 or au");
}

// --in-type raw and what it needs; the three are meaningless without it.
std::optional<RawInput> toRawInput(const RenderArguments& a) {
  if (!a.inType) {
    // The pairs hold pointers to the optionals, so *value asks whether the option was given and
    // not what its text says. The first pair is written out in full because the element type of
    // the list is deduced from it.
    for (const auto& [name, value] : {std::pair{"--in-rate", &a.inRate}, {"--in-channels", &a.inChannels}, {"--in-format", &a.inFormat}})
      if (*value) throw UsageError(std::string(name) + ": only with --in-type raw (IN's header says it otherwise)");
    return std::nullopt;
  }
  if (!equalIgnoringCase(*a.inType, "raw"))
    throw UsageError("--in-type: '" + *a.inType + "' is not raw (any other type is read from IN's contents)");
  if (!a.inRate || !a.inChannels || !a.inFormat)
    throw UsageError("--in-type raw needs --in-rate, --in-channels and --in-format");
  const std::optional<std::int64_t> rate = parseWholeNumber(*a.inRate);
  // The number is still 64 bits wide here, so 3000000000 is parsed and then refused. Without the
  // upper bound the casts to int below would turn it into another rate.
  if (!rate || *rate < 1 || *rate > std::numeric_limits<int>::max())
    throw UsageError("--in-rate: '" + *a.inRate + "' is not a whole number of hertz from 1 up");
  const std::optional<std::int64_t> channels = parseWholeNumber(*a.inChannels);
  if (!channels || *channels < 1 || *channels > kMostRawChannels)
    throw UsageError("--in-channels: '" + *a.inChannels + "' is not a whole number from 1 to " + std::to_string(kMostRawChannels));
  for (const SampleFormat& sample : kSampleFormats) {
    if (!equalIgnoringCase(sample.name, *a.inFormat)) continue;
    // A name found in the table is not enough: libsndfile must also accept that sample code
    // without a header, at this rate and channel count. If it does not, nothing is returned, the
    // loop runs out and the error below names the format.
    SF_INFO info{0, static_cast<int>(*rate), static_cast<int>(*channels), SF_FORMAT_RAW | sample.code, 0, 0};
    if (sf_format_check(&info) == SF_TRUE) return RawInput{static_cast<int>(*rate), static_cast<int>(*channels), sample.code};
  }
  throw UsageError("--in-format: '" + *a.inFormat + "' is not a raw sample format (pcm8, pcm16, pcm24, pcm32, float, double)");
}

// Turns the typed text into render options and throws a UsageError at the first thing wrong, so
// one error is reported at a time and the file count comes before the values. A field whose option
// was not given keeps what RenderOptions starts with.
RenderOptions toRenderOptions(const RenderArguments& a) {
  RenderOptions options;
  const std::vector<std::string>& files = a.files;
  if (a.null) {
    // As sox's -n: no OUT, so the one file is IN (none with --demo).
    options.nullOutput = true;
    // The count wanted is 0 with --demo and 1 without. "render -n a.wav b.wav" has 2 and is
    // refused, so that a name meant as OUT is not dropped silently.
    if (files.size() != (a.demo ? 0u : 1u))
      throw UsageError(a.demo ? "render --demo -n takes no file, and was given " + std::to_string(files.size())
                       : files.empty() ? "render -n needs IN"
                                       : "render -n takes one file, IN, and was given " + std::to_string(files.size()));
    // Leaving input unset is the only trace --demo leaves in the options: no other field records
    // it. The same holds in the branch for --demo with an OUT.
    if (!a.demo) options.input = files[0];
  } else if (a.demo) {
    if (files.size() != 1)
      throw UsageError(files.empty() ? "render --demo needs OUT, the file to write"
                                     : "render --demo takes one file, OUT, and was given " +
                                           std::to_string(files.size()));
  } else if (files.size() != 2) {
    throw UsageError(files.empty()      ? "render needs IN and OUT (or --demo OUT)"
                     : files.size() == 1 ? "render needs IN and OUT, and was given one file, '" + files[0] + "'"
                                         : "render takes two files, IN and OUT, and was given " +
                                               std::to_string(files.size()));
  } else {
    options.input = files[0];
  }
  // The checks above leave one file with --demo and two without, so back() is OUT in both cases.
  // With -n the list may be empty, and back() on an empty vector is undefined, hence the
  // condition.
  if (!a.null) options.output = files.back();

  for (const ParameterSpec& parameter : kParameters) {
    const std::optional<std::string>& text = a.parameters[parameter.index];
    if (!text) continue;
    // The whole text must be a finite number, and both ends of the range count: "+1" gives 1,
    // while "1.01", "nan", "0.5x" and an empty text give nothing.
    const std::optional<float> value = parseUnitValue(*text);
    if (!value) throw UsageError("--" + optionName(parameter) + ": '" + *text + "' is not a number from 0 to 1");
    options.parameters[parameter.index] = *value;
  }
  if (a.precision) {
    // "single" passes the test below without an assignment: precision then keeps its initial
    // value, just as when the option is missing.
    if (equalIgnoringCase(*a.precision, "double"))
      options.precision = Precision::kDouble;
    else if (!equalIgnoringCase(*a.precision, "single"))
      throw UsageError("--precision: '" + *a.precision + "' is not single or double");
  }
  if (a.block) {
    // Digits must run to the end of the text, so "512.0" and "1e3" are refused. The range is
    // tested on the 64-bit value, before the cast narrows it to 32 bits.
    const std::optional<std::int64_t> block = parseWholeNumber(*a.block);
    if (!block || *block < 1 || *block > kMaxBlockFrames)
      throw UsageError("--block: '" + *a.block + "' is not a whole number from 1 to " + std::to_string(kMaxBlockFrames));
    options.blockFrames = static_cast<std::int32_t>(*block);
  }
  if (a.via) options.via = parseVia(*a.via);
  if (a.plugin) options.plugin = *a.plugin;
  options.rawInput = toRawInput(a);
  if (a.format) {
    // Only the name is checked here, not whether OUT's file type can hold such samples. The text
    // is handed on as typed, without folding its case; the file type below is treated alike.
    if (!isSampleFormatName(*a.format))
      throw UsageError("--format: unknown sample format '" + *a.format + "' (choose one of " + sampleFormatNames() + ")");
    options.sampleFormat = *a.format;
  }
  if (a.type) {
    if (!isFileTypeName(*a.type))
      throw UsageError("--type: unknown file type '" + *a.type + "' (choose one of " + fileTypeNames() + ")");
    options.fileType = *a.type;
  }
  if (a.compression) {
    const std::optional<float> level = parseUnitValue(*a.compression);
    if (!level) throw UsageError("--compression: '" + *a.compression + "' is not a number from 0 to 1");
    options.compression = *level;
  }
  if (a.automation) {
    // One stream cannot supply both the audio and the automation. The test reads options.input, so
    // it must come after the files are sorted out; with --demo input is unset and "--automation -"
    // is allowed.
    if (*a.automation == "-" && options.input == "-")
      throw UsageError("--automation -: standard input is IN already; give the automation as a file");
    options.automation = *a.automation;
  }
  if (a.verbosity) {
    // The two conflict even where they agree, as in "-q --verbosity 1". Refusing the pair avoids
    // having to say which one wins.
    if (a.quiet) throw UsageError("-q is --verbosity 1: give one of the two");
    const std::optional<std::int64_t> level = parseWholeNumber(*a.verbosity);
    if (!level || *level < 0 || *level > kMostVerbose)
      throw UsageError("--verbosity: '" + *a.verbosity + "' is not a whole number from 0 to " + std::to_string(kMostVerbose));
    // The level becomes the enumerator by its number, so the values of Verbosity have to match the
    // numbers in the help of --verbosity, and kMostVerbose has to be the highest of them.
    options.verbosity = static_cast<Verbosity>(*level);
  } else if (a.quiet) {
    options.verbosity = Verbosity::kWarnings;
  }
  options.showProgress = a.showProgress;
  options.replaceReadOnly = a.force;
  return options;
}

// CLI11 keeps references to the members of a and writes to them during parsing, so a must outlive
// the parse. The texts are stored unchecked. FILES accepts any number of words, and its empty
// group name keeps it out of the help.
void addRenderOptions(CLI::App& render, RenderArguments& a) {
  render.add_option("FILES", a.files)->expected(0, -1)->group("");  // counted in toRenderOptions
  render.add_flag("--demo", a.demo,
                  "render the built-in demo (6 s of chords and drums, 44100 Hz stereo); OUT is the only file");
  for (const ParameterSpec& parameter : kParameters)
    render.add_option("--" + optionName(parameter), a.parameters[parameter.index], parameterHelp(parameter))
        ->type_name("VALUE");
  render.add_option("--precision", a.precision,
                    "the VST 2 plug-in's processing path (default single; the Audio Unit has single only)")
      ->type_name("single|double");
  render.add_option("--block", a.block,
                    "frames per processing call, 1 to " + std::to_string(kMaxBlockFrames) + " (default " +
                        std::to_string(kDefaultBlockFrames) + ")")
      ->type_name("N");
  render.add_option("--format", a.format,
                    "output samples: " + sampleFormatNames() + " (default: the input's, where OUT's type holds it)")
      ->type_name("NAME");
  render.add_option("--type", a.type,
                    "OUT's file type: " + fileTypeNames() + " (default: from OUT's extension; needed for '-')")
      ->type_name("TYPE");
  render.add_option("-C,--compression", a.compression,
                    "for FLAC, Ogg Vorbis, Opus and MP3: 0 (largest file, best quality) to 1 (smallest file)")
      ->type_name("LEVEL");
  render.add_option("--automation", a.automation, "parameter changes over time, one 'SECONDS PARAMETER VALUE' a line; '-' is standard input")
      ->type_name("FILE");
  render.add_option("--via", a.via, "the plug-in format (default vst2 for stereo; au for any other channel count, or vst3 "
                 "where the Audio Unit module is not there)")
      ->type_name("vst2|vst3|au");
  render.add_option("--plugin", a.plugin, "the plug-in library to load instead of the one found by searching")
      ->type_name("PATH");
  render.add_flag("-q,--quiet", a.quiet, "no progress bar and no summary line, only warnings and errors (--verbosity 1)");
  render.add_flag("-S,--show-progress", a.showProgress,
                  "draw the progress bar even where standard error is no terminal, from the start");
  render.add_option("-V,--verbosity", a.verbosity,
                    "0 errors only, 1 and warnings, 2 and progress and summary (default), 3 and the formats and "
                    "plug-in chosen")
      ->type_name("LEVEL");
  render.add_flag("--force", a.force, "replace OUT even where it is read-only");
  render.add_flag("-n,--null", a.null, "no OUT: render and measure, write nothing (as sox -n)");
  render.add_option("--in-type", a.inType, "IN has no header (as sox -t raw): give its rate, channels and samples")
      ->type_name("raw");
  render.add_option("--in-rate", a.inRate, "raw IN's sample rate, in Hz (as sox -r)")->type_name("HZ");
  render.add_option("--in-channels", a.inChannels, "raw IN's channel count (as sox -c)")->type_name("N");
  render.add_option("--in-format", a.inFormat, "raw IN's samples, little-endian: pcm8 (signed), pcm16, pcm24, pcm32, float, double")
      ->type_name("NAME");
}

void addInfoOptions(CLI::App& info, InfoArguments& a) {
  info.add_option("FILES", a.files)->expected(0, -1)->group("");  // refused by name in run()
  info.add_option("--via", a.via, "the plug-in format to describe (default vst2)")->type_name("vst2|vst3|au");
  info.add_option("--plugin", a.plugin, "the plug-in library to load instead of the one found by searching")
      ->type_name("PATH");
}

// CLI11 keeps what it does not know (allow_extras) rather than answering with a count of files;
// the first such word is named, with the known option nearest to it.
void refuseUnknownOptions(const CLI::App& command, const std::string& helpCommand) {
  // remaining() without an argument gives only this command's own leftovers, not those of its
  // subcommands, which is why run() asks the top level and both commands in turn.
  const std::vector<std::string> unknown = command.remaining();
  if (unknown.empty()) return;
  std::vector<std::string> known;
  // get_lnames() gives long names without their dashes, so these are put back to compare with what
  // was typed. Short names are left out and so are not suggested.
  for (const CLI::Option* option : command.get_options())
    for (const std::string& name : option->get_lnames()) known.push_back("--" + name);
  throw UsageError(unknownOptionMessage(unknown.front(), known, helpCommand));
}

// CLI11's own texts for what it refuses, in the form of every other value error here.
std::string parseErrorText(const CLI::ParseError& error) {
  // The cases below recognise CLI11's wording. Should that wording differ, nothing fails: the text
  // simply passes through unchanged at the end.
  const std::string text = error.what();
  // "quiet was given a disallowed flag override": a flag given a value, as in --quiet=yes.
  if (const std::size_t at = text.find(" was given a disallowed flag override"); at != std::string::npos) {
    const std::string name = text.substr(0, at);
    // CLI11 may name the flag without dashes: "quiet" becomes "--quiet: takes no value" and the
    // single letter "q" becomes "-q: takes no value". A name that already starts with a dash is
    // kept.
    return (name.rfind('-', 0) == 0 ? name : (name.size() == 1 ? "-" : "--") + name) + ": takes no value";
  }
  // "--bassis: 1 required VALUE missing": the last word of the command line.
  if (const std::size_t at = text.find(": "); at != std::string::npos && text.find(" required ") != std::string::npos &&
                                               text.size() > 8 && text.substr(text.size() - 8) == " missing")
    return text.substr(0, at) + ": the value is missing";
  return text;
}

// "-V=2" is "-V 2", and "-q=1" a flag given a value; CLI11 would read either as a bundle of
// short options "-V", "-=" and "-2".
void splitShortOptionValues(std::vector<std::string>& arguments, const CLI::App& command) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only a dash, one character and then "=" are split. "--block=64" is left to CLI11, as is
    // "-C0.8", where the value follows directly. "-V=" does match and gives an empty value, which
    // the later value check refuses.
    if (argument.size() < 3 || argument[0] != '-' || argument[1] == '-' || argument[2] != '=') continue;
    const CLI::Option* option = command.get_option_no_throw(argument.substr(0, 2));
    if (option == nullptr) continue;  // named as unknown later
    // A maximum of 0 expected values marks a flag. It is refused here, since splitting "-q=1"
    // would leave "1" behind as if it were a file.
    if (option->get_expected_max() == 0) throw UsageError(argument.substr(0, 2) + ": takes no value");
    // The value is copied out first because argument refers to the element that the next line
    // overwrites, and the insertion after that may move the whole vector.
    const std::string value = argument.substr(3);
    arguments[i] = argument.substr(0, 2);
    arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, value);
    // Steps over the value just inserted, so that a value which itself looks like "-q=1" is not
    // split in turn.
    ++i;
  }
}

// Takes the words after the program name and returns the exit status. Command-line errors and
// failed renders leave as exceptions, which main() turns into a message and a status.
int run(std::vector<std::string> arguments) {
  if (arguments.empty()) {
    std::cerr << kUsage;
    return kBadCommandLine;
  }
  // Named as a command, where CLI11 would take it for an unknown option.
  if (const std::string& first = arguments[0]; first.rfind('-', 0) != 0 && first != "render" && first != "info") {
    // A first word with a leading dash does not come here, so "ostrel --version" still reaches
    // CLI11.
    const std::array<std::string, 2> commands{"render", "info"};
    throw UsageError("unknown command '" + first + "'" +
                     suggestionOr(first, commands, " (the commands are render and info; see ostrel --help)"));
  }
  // CLI11 2.1 hands what follows "--" inside a command to the top level, so the operands after it
  // are split off here and given to the command after parsing.
  const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
  // The copy must be made before the erase. "render -- -a.wav out.wav" leaves "render" to be
  // parsed and keeps "-a.wav" and "out.wav" here, where the leading dash can no longer be read as
  // an option. Without "--" both iterators are the end: the copy is empty and the erase does
  // nothing.
  const std::vector<std::string> afterDashes(dashes == arguments.end() ? dashes : dashes + 1, arguments.end());
  arguments.erase(dashes, arguments.end());

  CLI::App app("Renders audio through the Ostrel plug-in.", "ostrel");
  app.formatter(std::make_shared<HelpLayout>(
      kUsage, "ostrel " + std::string(kVersion) +
                  ": renders audio through the Ostrel plug-in, loaded through its real entry point.\n"
                  "IN or OUT '-' is standard input or output. 'ostrel render --help' lists the render options."));
  app.footer("Examples:\n"
             "  ostrel render take.wav take-crushed.wav --downrez 0.2\n"
             "  ostrel render --demo demo.wav\n"
             "  ostrel info\n"
             "\n"
             "man ostrel describes every option, the automation file and the exit status.");
  app.set_help_flag("-h,--help", "print this help");
  app.set_version_flag("--version", "ostrel " + std::string(kVersion), "print the version");
  app.require_subcommand(0, 1);  // so that a file named "info" is a file of render
  app.allow_extras();
  // A repeated option keeps its last value; a flag takes no value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();

  RenderArguments renderArguments;
  // A subcommand takes over the option defaults its parent has at this moment, so they must be set
  // before this call. They make "--block 64 --block 128" mean 128, and "--quiet=yes" an error.
  CLI::App* render = app.add_subcommand("render", "process IN, or the built-in demo, into OUT");
  render->formatter(std::make_shared<HelpLayout>(
      "Usage: ostrel render IN OUT [options]\n"
      "       ostrel render --demo OUT [options]\n",
      "Processes IN into OUT through the Ostrel plug-in: stereo through the VST 2 plug-in, any\n"
      "other channel count through the Audio Unit. IN is read whatever its type; OUT's type comes\n"
      "from its extension or --type. '-' as IN is standard input, as OUT standard output."));
  addRenderOptions(*render, renderArguments);
  render->footer(kRenderExamples);

  InfoArguments infoArguments;
  CLI::App* info = app.add_subcommand("info", "print the file it loaded and what a host sees of the plug-in");
  info->formatter(std::make_shared<HelpLayout>(
      "Usage: ostrel info [--via vst2|vst3|au] [--plugin PATH]\n",
      "Prints the file it loaded and what a host sees of the plug-in: identity, channels, flags\n"
      "and every parameter."));
  addInfoOptions(*info, infoArguments);
  info->footer("Examples:\n"
               "  ostrel info                 # the VST 2 plug-in a render of a stereo file loads\n"
               "  ostrel info --via au        # the Audio Unit module, for other channel counts\n"
               "\n"
               "man ostrel describes every option and where the plug-ins are searched for.");

  for (CLI::App* command : {render, info}) {
    command->allow_extras();
    command->set_help_flag("-h,--help", "print this help");  // again, to come last in the list
  }

  splitShortOptionValues(arguments, arguments[0] == "info" ? *info : *render);
  try {
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 parses from the back
    app.parse(reversed);
  } catch (const CLI::Success& helpOrVersion) {
    // CLI::Success derives from CLI::ParseError, so this clause must stand first: in the other
    // order --help would be reported as a bad command line.
    return app.exit(helpOrVersion);  // prints the help of the command asked, or the version
  } catch (const CLI::ParseError& e) {
    throw UsageError(parseErrorText(e));
  }
  // With allow_extras CLI11 raises no error for an unknown option, so without these calls a
  // mistyped one would be ignored and the render would run without it. A command that was not used
  // has nothing left over and passes.
  refuseUnknownOptions(app, "ostrel --help");
  refuseUnknownOptions(*render, "ostrel render --help");
  refuseUnknownOptions(*info, "ostrel info --help");

  if (render->parsed()) {
    // Appended after the words before "--", so "render a.wav -- -b.wav" has a.wav as IN and -b.wav
    // as OUT. This must precede toRenderOptions, which counts the files.
    renderArguments.files.insert(renderArguments.files.end(), afterDashes.begin(), afterDashes.end());
    const RenderOptions options = toRenderOptions(renderArguments);
    // From here on a signal ends the render at once and leaves no temporary file; once OUT is in
    // place, it no longer makes the render a failure.
    const InterruptCleanup interruptCleanup;
    // The qualified name is needed because the local variable render, the CLI11 command, hides the
    // function. Progress goes to standard error, so it does not mix with audio written to standard
    // output.
    const RenderReport report = ostrel::tool::render(options, std::cerr);
    // With OUT on standard output, the summary goes where the progress bar goes.
    if (options.verbosity >= Verbosity::kNormal)
      (options.output == "-" ? std::cerr : std::cout) << summaryLine(report) << std::endl;
    return 0;
  }
  if (info->parsed()) {
    // Words after "--" are added before the check, so "info -- x" is refused just as "info x" is.
    infoArguments.files.insert(infoArguments.files.end(), afterDashes.begin(), afterDashes.end());
    if (!infoArguments.files.empty())
      throw UsageError("info takes no files, and was given '" + infoArguments.files[0] + "'");
    // The default is fixed here: info does not look at any audio, so it has no channel count to
    // choose a format by.
    const PluginFormat format = infoArguments.via ? parseVia(*infoArguments.via) : PluginFormat::kVst2;
    const std::optional<std::filesystem::path> plugin =
        infoArguments.plugin ? std::optional<std::filesystem::path>(*infoArguments.plugin) : std::nullopt;
    printPluginInfo(format, plugin, std::cout);
    return 0;
  }
  std::cerr << kUsage;  // only options, or "--" alone
  return kBadCommandLine;
}

}  // namespace

}  // namespace ostrel::tool

int main(int argc, char** argv) {
  using namespace ostrel::tool;
  // Exceptions end here as one line on standard error. The separate clause for UsageError is what
  // gives a bad command line its own status, so code that finds a fault in the arguments has to
  // throw that type and not a general error.
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "ostrel: " << e.what() << "\n";
    return kBadCommandLine;
  } catch (const std::exception& e) {
    std::cerr << "ostrel: " << e.what() << "\n";
    return kFailed;
  }
}
