#pragma once

#include "CachedConversion.h"
#include "CaptureEngine.h"
#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

class SpindrelAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener
{
public:
    SpindrelAudioProcessor();
    ~SpindrelAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    // Declared so that this single-precision override does not hide JUCE's double-precision one,
    // which stays unused: the processor does not support double precision.
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Copies all ten parameter values into the engine's mirrors.
    void updateEngineParameters();

    // "0" for values that would round to plus or minus zero, else two decimals; then the suffix.
    juce::String formatParameterValue (float value, const juce::String& suffix) const;

    juce::AudioProcessorValueTreeState valueTreeState;
    CaptureEngine engine;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void processChunk (juce::AudioBuffer<float>& block, int numOutputChannels, int startSample, int numSamples,
                       float bpm, bool isPlaying);

    // The wet path's copy of the block, sized in prepareToPlay so the audio thread never allocates.
    juce::AudioBuffer<float> wetBuffer;

    // The gain factors and the mix fraction, worked out again only when their value changes.
    using Conversion = CachedConversion<float (*) (float)>;
    static float decibelsToGain (float decibels) { return juce::Decibels::decibelsToGain (decibels); }
    static float percentToFraction (float percent) { return percent / 100.0f; }
    Conversion inputGain { decibelsToGain };
    Conversion mixFraction { percentToFraction };
    Conversion outputGain { decibelsToGain };

    // Raw parameter values, looked up once so the audio and listener paths never search by string.
    struct RawValues
    {
        std::atomic<float>* on;
        std::atomic<float>* speed;
        std::atomic<float>* refresh;
        std::atomic<float>* depth;
        std::atomic<float>* shape;
        std::atomic<float>* offset;
        std::atomic<float>* slice;
        std::atomic<float>* input;
        std::atomic<float>* mix;
        std::atomic<float>* output;
    };
    RawValues rawValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpindrelAudioProcessor)
};
