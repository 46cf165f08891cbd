/*
 * Builds the plug-in's ten host parameters, keeps the capture engine's copies of their values
 * current, and runs each audio block through input gain and clipping, the engine's wet copy, a
 * dry/wet blend, and output gain and clipping. The constructor registers the processor as listener
 * for every parameter, so each change calls updateEngineParameters, which copies all raw values
 * into the engine. prepareToPlay does the same after preparing the engine. processBlock reads
 * tempo and transport once, then cuts the block into pieces no longer than the prepared wet buffer
 * and hands each to processChunk. Saved state goes in and out through StateBlock.
 */
#include "PluginProcessor.h"

#include "NumberText.h"
#include "PluginEditor.h"
#include "SoftClip.h"
#include "StateBlock.h"

#include <array>
#include <cmath>

namespace
{
// The root type of the parameter tree; StateBlock::restore ignores a block whose root tag does not
// match it.
const juce::Identifier stateType { "PARAMETERS" };

// Appended by formatParameterValue to the offset, slice, mix (percent) and input, output (decibel)
// texts.
const juce::String percentSuffix { " %" };
const juce::String decibelSuffix { " dB" };

// The processor listens to every parameter, registered and unregistered in this order.
const std::array<const juce::String*, 10> parameterIdsInHostOrder {
    &ParameterIds::on,    &ParameterIds::speed, &ParameterIds::refresh, &ParameterIds::depth, &ParameterIds::shape,
    &ParameterIds::offset, &ParameterIds::slice, &ParameterIds::input,   &ParameterIds::mix,   &ParameterIds::output
};

// -3 dB of headroom ahead of the output clipper.
const float outputTrim = std::pow (10.0f, -0.15f);

// JUCE's number reading, except that "nan" falls back to the default: a parameter never holds NaN.
std::function<float (const juce::String&)> readNumberOr (float fallback)
{
    // The fallback is captured by value, so each parameter's reader keeps its own default after
    // this function returns.
    return [fallback] (const juce::String& text)
    {
        const float value = NumberText::readFloat (text);
        return std::isnan (value) ? fallback : value;
    };
}

// Step 0.01 and skew 1 make the normalised mapping linear: on gainRange a normalised 0.5 is 0 dB,
// and 0.75 is 12 dB.
juce::NormalisableRange<float> percentRange() { return { 0.0f, 100.0f, 0.01f, 1.0f }; }
juce::NormalisableRange<float> bipolarPercentRange() { return { -100.0f, 100.0f, 0.01f, 1.0f }; }
juce::NormalisableRange<float> gainRange() { return { -24.0f, 24.0f, 0.01f, 1.0f }; }
} // namespace

// rawValues can look its pointers up here because valueTreeState is declared before it in the
// class and so is already built with every parameter.
SpindrelAudioProcessor::SpindrelAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, stateType, createParameterLayout()),
      rawValues { valueTreeState.getRawParameterValue (ParameterIds::on),
                  valueTreeState.getRawParameterValue (ParameterIds::speed),
                  valueTreeState.getRawParameterValue (ParameterIds::refresh),
                  valueTreeState.getRawParameterValue (ParameterIds::depth),
                  valueTreeState.getRawParameterValue (ParameterIds::shape),
                  valueTreeState.getRawParameterValue (ParameterIds::offset),
                  valueTreeState.getRawParameterValue (ParameterIds::slice),
                  valueTreeState.getRawParameterValue (ParameterIds::input),
                  valueTreeState.getRawParameterValue (ParameterIds::mix),
                  valueTreeState.getRawParameterValue (ParameterIds::output) }
{
    // Any change to any of the ten parameters, from whatever thread makes it, re-copies all ten
    // values into the engine.
    for (const auto* id : parameterIdsInHostOrder)
        valueTreeState.addParameterListener (*id, this);
}

SpindrelAudioProcessor::~SpindrelAudioProcessor()
{
    // This body runs before the members are destroyed, so valueTreeState still exists while the
    // listeners are removed.
    for (const auto* id : parameterIdsInHostOrder)
        valueTreeState.removeParameterListener (*id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout SpindrelAudioProcessor::createParameterLayout()
{
    // Speed and refresh share one list of note divisions; their defaults 7 and 16 are indexes into
    // it.
    const auto& choices = noteDivisionNames;

    // Captures this; the parameters live in valueTreeState, a member, so they never outlive the
    // processor whose formatter they call.
    auto formatted = [this] (const juce::String& suffix)
    {
        return [this, suffix] (float value, int) { return formatParameterValue (value, suffix); };
    };

    // The empty label leaves the unit only in the formatted text, through the suffix.
    auto textAttributes = [&] (const juce::String& suffix, float defaultValue)
    {
        return juce::AudioParameterFloatAttributes()
            .withLabel ({})
            .withCategory (juce::AudioProcessorParameter::genericParameter)
            .withStringFromValueFunction (formatted (suffix))
            .withValueFromStringFunction (readNumberOr (defaultValue));
    };

    // Depth and shape keep JUCE's own texts; only their reading is guarded against NaN.
    auto plainAttributes = [] (float defaultValue)
    {
        return juce::AudioParameterFloatAttributes().withValueFromStringFunction (readNumberOr (defaultValue));
    };

    // Parameters are added in the same order as parameterIdsInHostOrder, each with version 1 in
    // its ParameterID.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIds::on, 1 }, ParameterNames::on, true));
    parameters.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParameterIds::speed, 1 }, ParameterNames::speed, choices, 7));
    parameters.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParameterIds::refresh, 1 }, ParameterNames::refresh, choices, 16));
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::depth, 1 }, ParameterNames::depth, percentRange(), 100.0f, plainAttributes (100.0f)));
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::shape, 1 }, ParameterNames::shape, percentRange(), 50.0f, plainAttributes (50.0f)));
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::offset, 1 }, ParameterNames::offset, percentRange(), 0.0f, textAttributes (percentSuffix, 0.0f)));
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::slice, 1 }, ParameterNames::slice, bipolarPercentRange(), 0.0f, textAttributes (percentSuffix, 0.0f)));
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::input, 1 }, ParameterNames::input, gainRange(), 0.0f, textAttributes (decibelSuffix, 0.0f)));
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::mix, 1 }, ParameterNames::mix, percentRange(), 100.0f, textAttributes (percentSuffix, 100.0f)));
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::output, 1 }, ParameterNames::output, gainRange(), 0.0f, textAttributes (decibelSuffix, 0.0f)));

    // The layout takes the parameters over from the vector.
    return { parameters.begin(), parameters.end() };
}

juce::String SpindrelAudioProcessor::formatParameterValue (float value, const juce::String& suffix) const
{
    // Widening first makes the test and the two-decimal text work from the float's exact value.
    const double widened = value;

    // Values within 0.005 of zero, such as -0.004, give "0" plus the suffix rather than a
    // two-decimal text.
    if (widened > -0.005 && widened < 0.005)
        return "0" + suffix;

    // For example 12.5 with " dB" gives "12.50 dB".
    return juce::String (widened, 2) + suffix;
}

const juce::String SpindrelAudioProcessor::getName() const { return "Spindrel"; }

void SpindrelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The engine's prepare puts its parameter mirrors back to their defaults.
    engine.prepare (sampleRate, getTotalNumOutputChannels());
    // The values are copied in again after prepare, so the engine runs with the current
    // parameters, not with its defaults.
    updateEngineParameters();

    // At least one sample long, so in processBlock every non-empty chunk has length at least one
    // and the loop always advances.
    wetBuffer.setSize (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()),
                       juce::jmax (samplesPerBlock, 1));
}

// Nothing to free; wetBuffer keeps its size until the next prepareToPlay.
void SpindrelAudioProcessor::releaseResources() {}

// The id and value are ignored: every change re-copies all ten values, at the cost of ten atomic
// loads.
void SpindrelAudioProcessor::parameterChanged (const juce::String&, float)
{
    updateEngineParameters();
}

void SpindrelAudioProcessor::updateEngineParameters()
{
    // The bool parameter's raw value is 0 or 1; the test at 0.5 turns it into on or off.
    engine.isOn = rawValues.on->load() >= 0.5f;
    // A choice's raw value is its index held as a float; the cast truncates, so 7.0 becomes index
    // 7.
    engine.speedIndex = (int) rawValues.speed->load();
    engine.refreshIndex = (int) rawValues.refresh->load();
    engine.depthPercent = rawValues.depth->load();
    engine.shapePercent = rawValues.shape->load();
    engine.offsetPercent = rawValues.offset->load();
    engine.slicePercent = rawValues.slice->load();
    engine.inputGainDb = rawValues.input->load();
    engine.mixPercent = rawValues.mix->load();
    engine.outputGainDb = rawValues.output->load();
}

void SpindrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    // JUCE's wrappers always pass every channel of the layout; a caller that passes fewer
    // gets those it passed processed.
    const int numOutputChannels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // Output channels past the input channels are zeroed so they enter the chain as silence.
    for (int channel = getTotalNumInputChannels(); channel < numOutputChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    // 120 BPM and stopped are used when the host gives no play head, no position or no tempo.
    double bpm = 120.0;
    bool isPlaying = false;

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            if (const auto hostBpm = position->getBpm())
                bpm = *hostBpm;

            isPlaying = position->getIsPlaying();
        }
    }

    // Only reached when the host skipped prepareToPlay or sends more channels than it announced.
    if (wetBuffer.getNumChannels() < buffer.getNumChannels() || wetBuffer.getNumSamples() == 0)
        wetBuffer.setSize (buffer.getNumChannels(), juce::jmax (numSamples, 1));

    // Blocks longer than announced go through in prepared-size pieces; tempo and play state
    // are read once per block, so the result is the same as in one piece. An empty block still
    // reaches the engine, which rewinds on it while the transport is stopped.
    const int chunkSize = wetBuffer.getNumSamples();
    int start = 0;

    do
    {
        // For example, prepared for 512 samples and handed 1200, the chunks are 512, 512 and 176;
        // with 0 samples one chunk of length 0 is passed and the loop ends.
        const int chunkLength = juce::jmin (chunkSize, numSamples - start);
        processChunk (buffer, numOutputChannels, start, chunkLength, (float) bpm, isPlaying);
        start += chunkLength;
    }
    while (start < numSamples);
}

void SpindrelAudioProcessor::processChunk (juce::AudioBuffer<float>& block, int numOutputChannels, int startSample,
                                           int numSamples, float bpm, bool isPlaying)
{
    // The gains and the mix are read at every sample, so that a change takes effect from the
    // next one; the cached conversions only spare recomputing a factor that has not changed.
    for (int channel = 0; channel < numOutputChannels; ++channel)
    {
        // Offsetting by startSample makes index i address the chunk's i-th sample.
        auto* samples = block.getWritePointer (channel) + startSample;

        // Input gain and then softClip keep every sample in [-1, 1] before the engine copies it.
        for (int i = 0; i < numSamples; ++i)
            samples[i] = softClip (inputGain (engine.inputGainDb) * samples[i]);
    }

    // A stopped engine only rewinds and leaves its copy untouched, so the copy would equal the
    // dry block: it is then neither made nor read.
    const int numChannels = block.getNumChannels();
    // Wraps wetBuffer's channel pointers without allocating; processBlock has already made
    // wetBuffer hold at least the block's channels and at least numSamples samples.
    juce::AudioBuffer<float> wet (wetBuffer.getArrayOfWritePointers(), isPlaying ? numChannels : 0, numSamples);

    for (int channel = 0; channel < wet.getNumChannels(); ++channel)
        wet.copyFrom (channel, 0, block, channel, startSample, numSamples);

    engine.process (wet, bpm, isPlaying);

    for (int channel = 0; channel < numOutputChannels; ++channel)
    {
        auto* samples = block.getWritePointer (channel) + startSample;
        // When stopped, the wet side reads the dry samples themselves, so the blend returns them
        // unchanged: with mix 0.3 and x 0.5, 0.7 * 0.5 + 0.3 * 0.5 = 0.5.
        const auto* wetSamples = isPlaying ? wet.getReadPointer (channel) : samples;

        for (int i = 0; i < numSamples; ++i)
        {
            const float mix = mixFraction (engine.mixPercent);
            // Mix 100 % gives a fraction of 1, leaving only the wet signal.
            const float blended = (1.0f - mix) * samples[i] + mix * wetSamples[i];
            // At 0 dB a blended 1.0 becomes about 0.708 after the trim, and softClip turns that
            // into about 0.885.
            samples[i] = softClip ((outputGain (engine.outputGainDb) * blended) * outputTrim);
        }
    }
}

double SpindrelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool SpindrelAudioProcessor::acceptsMidi() const { return false; }
bool SpindrelAudioProcessor::producesMidi() const { return false; }
bool SpindrelAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* SpindrelAudioProcessor::createEditor()
{
    return new SpindrelAudioProcessorEditor (*this, valueTreeState);
}

bool SpindrelAudioProcessor::hasEditor() const { return true; }
// One unnamed program; selecting or renaming it changes nothing.
int SpindrelAudioProcessor::getNumPrograms() { return 1; }
int SpindrelAudioProcessor::getCurrentProgram() { return 0; }
void SpindrelAudioProcessor::setCurrentProgram (int) {}
const juce::String SpindrelAudioProcessor::getProgramName (int) { return {}; }
void SpindrelAudioProcessor::changeProgramName (int, const juce::String&) {}

void SpindrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateBlock::save (valueTreeState, destData);
}

// Bytes StateBlock cannot read leave the parameters as they are.
void SpindrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    StateBlock::restore (valueTreeState, data, sizeInBytes);
}

bool SpindrelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    // Only mono or stereo, with the input matching the output, so for example mono in and stereo
    // out is rejected.
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

// JUCE's plug-in wrappers call this factory and take ownership of the returned processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SpindrelAudioProcessor();
}
