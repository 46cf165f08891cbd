/*
 * Command-line tool that plays an audio file, or a generated loop, through a plug-in hosted as a
 * host would, and writes the result as a WAV, with an optional PNG plot. main parses the arguments
 * into Options, checks outputs against inputs, then calls render. render opens the input, loads
 * the plug-in, turns the options into a ScheduledRender and streams the audio through it. Each
 * stretch goes from the read callback (input or loop, non-finite scan, dry plot) through the
 * plug-in to the write callback (WAV writer, processed plot). The finished files stay pending
 * until they are put in place together, and then warnings and a summary are printed.
 */
#include "AudioFiles.h"
#include "AudioIntegrity.h"
#include "CommandLineArguments.h"
#include "CycleTimeline.h"
#include "HostedPlugin.h"
#include "OutputSafety.h"
#include "Parameters.h"
#include "PendingFile.h"
#include "PlainNumber.h"
#include "RemovedIfInterrupted.h"
#include "RenderError.h"
#include "RenderPlot.h"
#include "TestLoop.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
// usageText swaps the NOTE_DIVISIONS line for the list of note division names. Everything else is
// printed as written.
const char* const usage = R"(usage: spindrel-render [options] [INPUT] -o OUTPUT.wav

Plays audio through the Spindrel VST3 plug-in the way a host does and writes the result as a
32-bit float WAV. INPUT is a WAV, AIFF or FLAC file, mono or stereo; without it a built-in
drum-and-bass loop at the given tempo is rendered. The transport runs from the first sample.
An existing file of an output's name is replaced, keeping its permissions; an output that
would overwrite the input, a schedule file or the other output is refused, as is an input that
is damaged or shorter than its header says. File names are UTF-8; the format is read from the
file's content.

options:
  -o, --out FILE.wav    the WAV file to write (required)
  --plugin PATH         the Spindrel.vst3 bundle to load (default: the build's bundle, else
                        ~/.vst3/Spindrel.vst3)
  --bpm N               host tempo, 1 to 999 (default 120)
  --sample-rate HZ      rate to run at (default: the file's own, 44100 for the built-in loop);
                        the audio is not resampled
  --block N             samples per block, 1 to 65536 (default 512)
  --bars N              length of the built-in loop in bars (default 4)
  --param ID=VALUE      a parameter's value from the start, in its own units (repeatable)
  --at "TIME CHANGE"    a change during the render (repeatable)
  --schedule FILE       changes from a file, one "TIME CHANGE" per line; blank lines and
                        text after # are skipped (repeatable)
  --plot FILE.png       draw the dry and processed waveforms with the cycle starts and
                        capture spans marked
  --spectrogram         add a spectrogram of each to the plot
  -h, --help            show this text
  --                    ends the options: what follows is the input's name

TIME is 2.5s, 250ms or 110250smp (a sample index), then a space or a tab, then CHANGE, one of
  stop | play           stop or restart the transport
  bpm N                 change the host tempo
  ID=VALUE              set a parameter
Each change lands exactly on its sample: the block in which it falls is split there.

parameters (ID: values, default):
  on       on, off, 1 or 0 (on)                     switches the effect; off fades it out
  speed    note division (1/16)                     length of each captured slice
  refresh  note division (1/2)                      length of each cycle
  depth    0 to 100 (100)                           how far the scratch bends the slice
  shape    0 to 100 (50)                            gentle to steep scratching curve
  offset   0 to 100 (0)                             wait before capturing, in % of the cycle
  slice    -100 to 100 (0)                          gates the scratch against the dry signal
  input    -24 to 24 (0)                            input gain in dB
  mix      0 to 100 (100)                           dry/wet balance in %
  output   -24 to 24 (0)                            output gain in dB
note divisions (T triplet, D dotted; 1 BAR is four beats, 2 BARS eight):
NOTE_DIVISIONS
(quote values with blanks: --param "speed=1/16 T")

example:
  spindrel-render song.flac -o out.wav --param speed=1/8 --at "4s bpm 90" --plot out.png
)";

// The usage with every note division the plug-in offers, wrapped and indented.
juce::String usageText()
{
    // line starts with one space and each entry adds another, so wrapped lines are indented by
    // two. A line breaks before an entry that would take it past 92 characters, and the last entry
    // gets no comma.
    juce::String list, line = " ";

    for (int i = 0; i < noteDivisionNames.size(); ++i)
    {
        const auto entry = " " + noteDivisionNames[i] + (i + 1 < noteDivisionNames.size() ? "," : "");

        if (line.length() + entry.length() > 92)
        {
            list << line << "\n";
            line = " ";
        }

        line << entry;
    }

    // The last, partly filled line is added here, because the loop only flushes a line when the
    // next entry would overflow it.
    return juce::String (usage).replace ("NOTE_DIVISIONS", list + line);
}

// Long renders show their progress; shorter ones finish before it would help.
constexpr double progressFromSeconds = 20.0;

struct Options
{
    // A default juce::File means the option was not given. render and checkOutputs compare against
    // juce::File().
    juce::File input, output, plot, plugin;
    juce::Array<juce::File> scheduleFiles;
    // Unset means the input's own rate, or 44100 for the built-in loop.
    std::optional<double> sampleRate;
    double bpm = 120.0;
    int blockSize = 512;
    int bars = 4;
    // Kept as text and parsed in render, once the plug-in is loaded and the render's rate and
    // length are known.
    juce::StringArray parameters, changes;
    bool spectrogram = false;
    bool help = false;
};

juce::File defaultPlugin()
{
    // The bundle path fixed at build time wins if it exists. Otherwise the per-user VST3 folder in
    // the home directory is used.
    const juce::File built (SPINDREL_VST3_BUNDLE);

    if (built.exists())
        return built;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Spindrel.vst3");
}

double numberOption (const juce::String& option, const juce::String& text, double minimum, double maximum, bool whole)
{
    const auto value = parsePlainNumber (text);

    // Both bounds are inclusive. With whole set, 512.5 for --block is refused, and the message
    // quotes the option and the text as typed.
    if (! value || *value < minimum || *value > maximum || (whole && *value != std::floor (*value)))
        throw RenderError (option + " takes " + (whole ? "a whole number" : "a number") + " from "
                           + juce::String (minimum) + " to " + juce::String (maximum) + ", not '" + text + "'");

    return *value;
}

bool looksLikeOption (const juce::String& argument)
{
    // A lone "-" is not an option, so it is taken as an input name.
    return argument.startsWith ("-") && argument.length() > 1;
}

Options parseOptions (const juce::StringArray& arguments)
{
    Options options;
    options.plugin = defaultPlugin();
    bool hasOutput = false;
    bool optionsEnded = false;

    const auto addInput = [&] (const juce::String& name)
    {
        // A second positional name is refused rather than replacing the first.
        if (options.input != juce::File())
            throw RenderError ("more than one input file: " + name);

        options.input = juce::File::getCurrentWorkingDirectory().getChildFile (name);
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        auto option = arguments[i];

        if (optionsEnded)
        {
            addInput (option);
            continue;
        }

        std::optional<juce::String> attached;

        // Only long options take an attached =VALUE, so "--bpm=90" reads as --bpm 90. "-o=x" stays
        // whole and is reported as unknown.
        if (option.startsWith ("--") && option.containsChar ('='))
        {
            attached = option.fromFirstOccurrenceOf ("=", false, false);
            option = option.upToFirstOccurrenceOf ("=", false, false);
        }

        // Takes the next argument whatever it looks like, so "--bpm -5" reads -5 and the range
        // check rejects it.
        const auto value = [&]
        {
            if (attached)
                return *attached;

            if (i + 1 >= arguments.size())
                throw RenderError (option + " needs a value (see --help)");

            return arguments[++i];
        };

        // A missing name must not take the next option for one ("--plot -o out.wav").
        const auto file = [&]
        {
            const bool nameFollows = i + 1 < arguments.size() && ! looksLikeOption (arguments[i + 1]);
            const auto name = attached ? *attached : nameFollows ? arguments[++i] : juce::String();

            if (name.isEmpty())
                throw RenderError (option + " needs a file name (see --help)");

            return juce::File::getCurrentWorkingDirectory().getChildFile (name);
        };

        // A repeated single-value option keeps its last value. --schedule, --param and --at add to
        // their lists.
        if (option == "--")
            optionsEnded = true;
        else if (option == "-h" || option == "--help")
            options.help = true;
        else if (option == "-o" || option == "--out")
            options.output = file(), hasOutput = true;
        else if (option == "--plugin")
            options.plugin = file();
        else if (option == "--plot")
            options.plot = file();
        else if (option == "--schedule")
            options.scheduleFiles.add (file());
        else if (option == "--bpm")
            options.bpm = RenderSchedule::parseBpm (value());
        else if (option == "--sample-rate")
            options.sampleRate = numberOption (option, value(), 8000.0, 384000.0, true);
        else if (option == "--block")
            options.blockSize = (int) numberOption (option, value(), 1.0, 65536.0, true);
        else if (option == "--bars")
            options.bars = (int) numberOption (option, value(), 1.0, 1000.0, true);
        else if (option == "--param")
            options.parameters.add (value());
        else if (option == "--at")
            options.changes.add (value());
        else if (option == "--spectrogram")
            options.spectrogram = true;
        else if (looksLikeOption (option))
            throw RenderError ("unknown option " + option + " (see --help)");
        else
            addInput (option);
    }

    // With --help nothing else is required, so a missing output is not an error.
    if (! options.help && ! hasOutput)
        throw RenderError ("no output file: give -o OUTPUT.wav (see --help)");

    if (options.spectrogram && options.plot == juce::File())
        throw RenderError ("--spectrogram adds to the plot: give --plot FILE.png as well");

    return options;
}

// Refuses, before anything else, outputs that would harm a file or lie about what they hold.
void checkOutputs (const Options& options)
{
    // Each output carries the option that named it, its required extension and what it holds.
    // Every file the run reads is listed as an input for the check.
    std::vector<OutputSafety::Output> outputs { { "-o", options.output, ".wav", "the output is a 32-bit float WAV" } };
    std::vector<OutputSafety::Input> inputs;

    if (options.plot != juce::File())
        outputs.push_back ({ "--plot", options.plot, ".png", "the plot is a PNG image" });

    if (options.input != juce::File())
        inputs.push_back ({ "the input", options.input });

    for (const auto& schedule : options.scheduleFiles)
        inputs.push_back ({ "the --schedule file", schedule });

    OutputSafety::check (outputs, inputs);
}

// On a terminal only, as other tools do: a log or a pipe has no use for it.
void showProgress (double fraction)
{
    // Static across calls, so a line is written only when the whole percentage changes. "\r"
    // rewrites the same terminal line, and 100% ends it with a newline.
    static int shown = -1;
    const int percent = (int) (fraction * 100.0);

    if (percent != shown)
        std::cerr << "\rrendering " << percent << "%" << (percent == 100 ? "\n" : "") << std::flush;

    shown = percent;
}

// The input's samples that are not finite numbers, which the plug-in takes as they come but
// which the user should hear of.
struct NonFiniteSamples
{
    juce::int64 count = 0;
    juce::int64 firstSample = 0;
    int firstChannel = 0;

    // position is the stretch's first sample in the input, so firstSample indexes the whole file.
    void scan (const juce::AudioBuffer<float>& stretch, juce::int64 position)
    {
        for (int channel = 0; channel < stretch.getNumChannels(); ++channel)
        {
            const auto* samples = stretch.getReadPointer (channel);

            for (int i = 0; i < stretch.getNumSamples(); ++i)
            {
                if (std::isfinite (samples[i]))
                    continue;

                // Channels are scanned one after another, so a later channel can hold an earlier
                // bad sample. The comparison keeps the earliest, and on a tie the lower channel.
                if (count == 0 || position + i < firstSample)
                {
                    firstSample = position + i;
                    firstChannel = channel;
                }

                // Counted per channel, so one bad stereo frame counts twice.
                ++count;
            }
        }
    }

    void report (const juce::File& input, double sampleRate) const
    {
        // A clean input prints nothing. The channel counts from 1 and the time is shown to three
        // decimals.
        if (count > 0)
            std::cerr << "spindrel-render: warning: " << input.getFullPathName() << " holds " << count
                      << (count == 1 ? " sample" : " samples") << " that " << (count == 1 ? "is" : "are")
                      << " not a number or infinite, the first at sample " << firstSample << " ("
                      << juce::String ((double) firstSample / sampleRate, 3) << " s) of channel " << firstChannel + 1
                      << "; the plug-in was given them as they are" << std::endl;
    }
};

// Every option, change and file is checked before the long work (checking a whole input,
// making the built-in loop, rendering) begins.
int render (const Options& options)
{
    const bool hasInput = options.input != juce::File();
    std::unique_ptr<juce::AudioFormatReader> reader;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 numSamples = 0;

    if (hasInput)
    {
        try
        {
            reader = AudioFiles::open (options.input);
        }
        catch (const RenderError&)
        {
            // A file that cannot be opened at all may be a damaged one, and the check says how.
            AudioIntegrity::check (options.input);
            // Rethrows the open's own error when the integrity check did not throw a more specific
            // one.
            throw;
        }

        // A given rate replaces the file's without resampling, so all times and the reported
        // length are counted at it.
        sampleRate = options.sampleRate.value_or (reader->sampleRate);
        numChannels = (int) reader->numChannels;
        numSamples = reader->lengthInSamples;

        if (numChannels > 2)
            throw RenderError (options.input.getFullPathName() + " has " + juce::String (numChannels)
                               + " channels; Spindrel takes mono or stereo");
    }
    else
    {
        sampleRate = options.sampleRate.value_or (44100.0);
        numChannels = TestLoop::numChannels;
        // The loop's length comes from its step timing alone; nothing is synthesised yet.
        numSamples = TestLoop::lengthInSamples (options.bpm, sampleRate, options.bars);
    }

    juce::String error;
    // Loaded before any parameter text is parsed, because IDs and values are resolved against this
    // plug-in.
    const auto hosted = HostedPlugin::load (options.plugin, sampleRate, options.blockSize, error);

    if (hosted == nullptr)
        throw RenderError ("cannot load the plug-in: " + error);

    auto& plugin = hosted->plugin();

    ScheduledRender job;
    job.sampleRate = sampleRate;
    job.blockSize = options.blockSize;
    job.bpm = options.bpm;

    for (const auto& setting : options.parameters)
        job.addStartValue (plugin, setting);

    // Times are checked against numSamples here, so a change past the end fails before any audio
    // is read.
    for (const auto& change : options.changes)
        job.schedule.add (change, "--at", sampleRate, numSamples, plugin);

    for (const auto& schedule : options.scheduleFiles)
        job.schedule.addFile (schedule, sampleRate, numSamples, plugin);

    // The whole-file integrity check runs only after every cheap check has passed.
    if (hasInput)
        AudioIntegrity::check (options.input);

    std::optional<TestLoop> loop;

    // Made only without an input. Its constructor already reads the loop once to find the peak.
    if (! hasInput)
        loop.emplace (options.bpm, sampleRate, options.bars);

    const bool plotting = options.plot != juce::File();
    // Computed from the schedule and the plug-in before the render runs. Without a plot it stays
    // empty.
    const auto timeline = plotting ? CycleTimeline::of (job, plugin, numSamples) : CycleTimeline {};
    std::optional<RenderPlot> plot;

    if (plotting)
        plot.emplace (numSamples, sampleRate, options.spectrogram);

    // Progress appears only for 20 s of audio or more, which is 882000 samples at 44100 Hz, and
    // only when standard error is a terminal.
    if ((double) numSamples / sampleRate >= progressFromSeconds && isatty (STDERR_FILENO))
        job.onProgress = showProgress;

    // The WAV goes into a pending file that reaches the output's name only through putInPlace at
    // the end.
    PendingFile wav (options.output);
    NonFiniteSamples nonFinite;

    {
        // The writer's scope ends right after finish, before the PNG is made and the files are put
        // in place.
        AudioFiles::FloatWavWriter writer (wav, sampleRate, numChannels);

        const auto read = [&] (juce::AudioBuffer<float>& stretch, juce::int64 position)
        {
            // The dry copy is taken before the stretch is processed in place. The loop ignores
            // position because run asks for stretches in order from sample 0.
            if (reader != nullptr)
            {
                AudioFiles::readStretch (*reader, options.input, stretch, position);
                nonFinite.scan (stretch, position);
            }
            else
            {
                loop->read (stretch);
            }

            if (plot)
                plot->addDry (stretch);
        };

        const auto write = [&] (juce::AudioBuffer<float>& stretch, juce::int64)
        {
            // Called after processing, so the plot's second signal is the processed audio.
            writer.write (stretch);

            if (plot)
                plot->addProcessed (stretch);
        };

        job.run (plugin, hosted->playHead, numChannels, numSamples, read, write);
        writer.finish();
    }

    std::optional<PendingFile> png;

    if (plotting)
    {
        // The title repeats the settings as typed, in the order given.
        auto title = (hasInput ? options.input.getFileName() : juce::String ("built-in loop")) + ", "
                     + juce::String (options.bpm) + " BPM";

        for (const auto& setting : options.parameters)
            title << ", " << setting;

        for (const auto& change : options.changes)
            title << ", at " << change;

        for (const auto& schedule : options.scheduleFiles)
            title << ", changes from " << schedule.getFileName();

        png.emplace (options.plot);
        plot->write (*png, title, timeline);
    }

    // Both files are handed over in one call only after both are written, so a failed plot throws
    // before the WAV is put in place.
    PendingFile::putInPlace (png ? std::vector<PendingFile*> { &wav, &*png } : std::vector<PendingFile*> { &wav });
    // The warning comes after the files are in place, so it describes a finished render.
    nonFinite.report (options.input, sampleRate);

    // The length is numSamples at the render's rate: 352800 samples at 44100 Hz print as 8.00 s.
    std::cout << "wrote " << options.output.getFullPathName() << " (" << juce::String ((double) numSamples / sampleRate, 2)
              << " s, " << (numChannels == 1 ? "mono" : "stereo") << ", " << sampleRate << " Hz)\n";

    if (plotting)
        std::cout << "wrote " << options.plot.getFullPathName() << "\n";

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Installed before any file is opened or written.
    RemovedIfInterrupted::installHandlers();
    // Keeps JUCE initialised for the whole run: parsing, plug-in loading and rendering all happen
    // inside its lifetime.
    juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        const auto options = parseOptions (commandLineArguments (argc, argv));

        // With --help, nothing is checked, loaded or written.
        if (options.help)
        {
            std::cout << usageText();
            return 0;
        }

        checkOutputs (options);
        return render (options);
    }
    catch (const std::exception& error)
    {
        // Every failure, from parsing to writing, ends here as one line on standard error and exit
        // status 1.
        std::cerr << "spindrel-render: " << error.what() << std::endl;
        return 1;
    }
}
