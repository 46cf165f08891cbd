#include "CaptureEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
// +3 dB of drive into the saturator.
const float driveGain = std::pow (10.0f, 0.15f);
} // namespace

CaptureEngine::CaptureEngine() = default;

void CaptureEngine::prepare (double newSampleRate, int newNumChannels)
{
    numChannels = newNumChannels;
    sampleRate = (float) newSampleRate;

    for (auto& ramp : ramps)
        ramp.sampleRate = sampleRate;

    captureRows.resize ((size_t) juce::jmax (numChannels, captureBuffer.getNumChannels(), 0));

    // Room for the longest capture at the current tempo: the audio thread then allocates only
    // when the tempo slows down.
    const int longestLength = noteDivisionLength ((int) noteDivisionBeats.size() - 1);
    if (numChannels > 0 && isStorableCaptureLength (longestLength))
        reserveCaptureStorage (numChannels, longestLength);

    restartCycle();

    for (auto& storage : retiredStorage)
        storage.free();

    if (sampleRate > 0.0f)
    {
        // Every prepare starts from a new engine's settings, whatever was set before (the cycle
        // above took its lengths from those); the processor copies its parameters in right
        // after, so these defaults never reach the audio.
        resetParameterMirrors();

        resetRamps (fadeIn);
        resetRamps (fadeOut);
    }
}

void CaptureEngine::resetParameterMirrors()
{
    isOn = true;
    speedIndex = 7;
    refreshIndex = 16;
    depthPercent = 100.0f;
    shapePercent = 0.5f;
    offsetPercent = 0.0f;
    slicePercent = 0.0f;
    inputGainDb = 0.0f;
    mixPercent = 100.0f;
    outputGainDb = 0.0f;
}

void CaptureEngine::resetRamps (RampPair pairRamps)
{
    ramp (pairRamps, 0).reset();
    ramp (pairRamps, 1).reset();
}

void CaptureEngine::prepareCaptureBuffer()
{
    const int length = noteDivisionLength (speedIndex);

    clearCapturedSamples();
    writePos = 0;

    if (numChannels > 0 && isStorableCaptureLength (length)
        && (numChannels != captureBuffer.getNumChannels() || length != captureBuffer.getNumSamples()))
    {
        // Storage that cannot be had keeps the previous buffer.
        if (reserveCaptureStorage (numChannels, length))
            referToCaptureStorage (numChannels, length);
    }
}

void CaptureEngine::clearCapturedSamples()
{
    // A capture writes only below writePos, and everything else is still zero from the last
    // clear: zeroing that much clears the whole buffer at the cost of what was captured.
    const int written = juce::jmin (writePos, captureBuffer.getNumSamples());

    for (int channel = 0; channel < captureBuffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (captureBuffer.getWritePointer (channel), written);
}

bool CaptureEngine::reserveCaptureStorage (int channels, int length)
{
    const auto needed = (size_t) channels * (size_t) length;

    if (needed <= captureStorageSize)
        return true;

    const auto freeSlot = std::find (retiredStorage.begin(), retiredStorage.end(), nullptr);

    if (freeSlot == retiredStorage.end())
        return false;

    // Growing at least twofold bounds the allocations between two prepares.
    const auto newSize = std::max (needed, std::min (2 * captureStorageSize, (size_t) channels * maxCaptureLength));

    juce::HeapBlock<float> larger;
    larger.calloc (newSize);

    if (larger == nullptr)
        return false;

    captureStorage.swapWith (larger);
    freeSlot->swapWith (larger);
    captureStorageSize = newSize;

    // The current view moves along, cleared, until the caller sets a new one.
    referToCaptureStorage (captureBuffer.getNumChannels(), captureBuffer.getNumSamples());
    return true;
}

void CaptureEngine::referToCaptureStorage (int channels, int length)
{
    for (int channel = 0; channel < channels; ++channel)
        captureRows[(size_t) channel] = captureStorage + (size_t) channel * (size_t) length;

    captureBuffer.setDataToReferTo (captureRows.data(), channels, length);
}

void CaptureEngine::restartCycle()
{
    prepareCaptureBuffer();
    refreshLength = noteDivisionLength (refreshIndex);
    sampleCounter = 0;
    offsetCounter = 0;

    // Fixed for the cycle, as the capture length and the sample rate are.
    step.W = (float) captureBuffer.getNumSamples();
    step.C = step.W * 0.5f;
    step.crossfadeStart = (int) (step.C - sampleRate * 0.005f);

    resetRamps (midpointCrossfade);
    resetRamps (gateIntoEffect);
    resetRamps (gateOutOfEffect);
}

float CaptureEngine::motionCurve (float x, bool flip) const
{
    if (x >= 0.5f)
        x = x - 0.5f;

    float s = step.shape;
    if (flip)
        s = 1.0f - s;

    const float k = step.depth;
    const float x5 = x * x * x * x * x;
    return (2.0f * x * x * (1.0f - s) + s * (16.0f * x5)) * k + (1.0f - k) * x;
}

forcedinline float CaptureEngine::readInterpolated (float position, int length, int channel) const
{
    if (position >= (float) length)
        position = position - (float) length;

    // The engine reads only at positions of 0 or more, where truncation is the floor and the
    // ceiling is the next index unless the position is whole: the indices of floorf and ceilf
    // without their cost.
    int i0, i1;

    if (position >= 0.0f)
    {
        i0 = (int) position;
        i1 = (float) i0 < position ? i0 + 1 : i0;
    }
    else
    {
        i0 = (int) std::floor (position);
        i1 = (int) std::ceil (position);
    }

    if (i0 >= length)
        i0 -= length;

    if (i1 >= length)
        i1 -= length;

    const float* samples = captureBuffer.getReadPointer (channel);
    const float a = samples[i0];
    const float b = samples[i1];
    return (b - a) * (position - (float) i0) + a;
}

forcedinline void CaptureEngine::beginCaptureStep()
{
    step.v = (float) writePos;
    step.A = step.v / step.W;
    step.crossfading = writePos >= step.crossfadeStart;

    const float slice = slicePercent;
    const float E = step.W * 0.5f;
    const float F = (1.0f - sliceShare (slice)) * E;
    const int m = (int) F;
    step.toDry = slice >= 0.005f ? step.v < E - (float) m
                                 : step.v >= (float) m + E;

    step.shape = shapeFraction (shapePercent);
    step.depth = depthWeight (depthPercent);
    step.trailingPosition.reset();
    step.replayPosition.reset();
}

float CaptureEngine::trailingPosition()
{
    // In the second half the trailing read stands still, with the fixed factor 0.7.
    if (! step.trailingPosition)
        step.trailingPosition = step.A < 0.5f
            ? step.v - (motionCurve (step.A, true) * step.C) * (step.shape * 0.3f + 0.4f)
            : step.W * 0.4999f - (motionCurve (0.4999f, true) * step.C) * 0.7f;

    return *step.trailingPosition;
}

float CaptureEngine::replayPosition()
{
    if (! step.replayPosition)
        step.replayPosition = motionCurve (step.A, false) * step.C;

    return *step.replayPosition;
}

forcedinline CaptureEngine::ChannelStep CaptureEngine::readCapturedSample (float x, int channel, bool on)
{
    ChannelStep result { x, x, false };

    // A channel beyond the prepared count has no capture row and passes unchanged.
    if (channel >= captureBuffer.getNumChannels())
        return result;

    const int parity = channel % 2;
    const int w = captureBuffer.getNumSamples();

    float* captured = captureBuffer.getWritePointer (channel);
    captured[writePos] = x;

    auto& gate = ramp (step.toDry ? gateOutOfEffect : gateIntoEffect, parity);
    auto& crossfade = ramp (midpointCrossfade, parity);

    // Once the fade-out has finished, or the gate out of the effect has and passes the dry
    // input, the driven signal is not heard: neither read nor the drive is needed. The ramps
    // step on all the same, as their progress is heard later.
    if ((! on && ramp (fadeOut, parity).isFinished) || (step.toDry && gate.isFinished))
    {
        if (step.crossfading)
            crossfade.process (0.0f, 0.0f);

        gate.process (0.0f, 0.0f);
        return result;
    }

    // In the first half the replay read is held at the first captured sample.
    const auto replayRead = [&]
    {
        return step.A < 0.5f ? captured[0] : readInterpolated (replayPosition(), w, channel);
    };

    if (step.crossfading && crossfade.isFinished)
    {
        // Past the crossfade only the replay read is heard.
        result.y = replayRead();
    }
    else
    {
        result.y = readInterpolated (trailingPosition(), w, channel);

        if (step.crossfading)
            result.y = crossfade.process (result.y, replayRead());
    }

    result.isDriven = true;
    return result;
}

forcedinline float CaptureEngine::gateCapturedSample (const ChannelStep& channelStep, int channel)
{
    if (! channelStep.isDriven)
        return channelStep.y;

    auto& gate = ramp (step.toDry ? gateOutOfEffect : gateIntoEffect, channel % 2);

    return step.toDry ? gate.process (channelStep.y, channelStep.x)
                      : gate.process (channelStep.x, channelStep.y);
}

forcedinline float CaptureEngine::applyPowerStage (float y, int parity, bool on)
{
    if (on)
    {
        resetRamps (fadeOut);
        return ramp (fadeIn, parity).process (0.0f, y);
    }

    resetRamps (fadeIn);
    return ramp (fadeOut, parity).process (y, 0.0f);
}

void CaptureEngine::process (juce::AudioBuffer<float>& buffer, float newBpm, bool isPlaying)
{
    if (! isPlaying)
    {
        restartCycle();
        return;
    }

    // An unusable host tempo (zero, negative, not finite, or too slow for the lengths to fit
    // an int) is never stored; the engine keeps its last tempo.
    const bool tempoUsable = isUsableTempo (newBpm, sampleRate);
    const int newTempoKey = tempoUsable ? tempoKey (newBpm) : 0;

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    float* const* channelSamples = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        if (sampleCounter >= refreshLength)
            restartCycle();

        // Once stored the tempo matches the key, so only the first sample of a block can
        // store it, after its own cycle start.
        if (i == 0 && tempoUsable && tempoKey (bpm) != newTempoKey)
            bpm = newBpm;

        bool capturing = capturesAt (writePos, captureBuffer.getNumSamples());

        if (isWaitingForOffset (refreshLength, offsetFraction (offsetPercent), offsetCounter))
        {
            capturing = false;
            ++offsetCounter;
        }

        if (capturing)
        {
            beginCaptureStep();

            // The switch is read once for the sample, so both channels of a pair agree on it.
            const bool on = isOn;

            // A pair of channels goes through the captured-sample path stage by stage, so that
            // their drives, the slowest part, follow each other and overlap in the processor.
            for (int first = 0; first < bufferChannels; first += 2)
            {
                const int count = juce::jmin (2, bufferChannels - first);
                std::array<ChannelStep, 2> pairSteps;

                for (int k = 0; k < count; ++k)
                    pairSteps[(size_t) k] = readCapturedSample (channelSamples[first + k][i], first + k, on);

                for (auto& channelStep : pairSteps)
                    if (channelStep.isDriven)
                        channelStep.y = std::tanh (driveGain * channelStep.y);

                for (int k = 0; k < count; ++k)
                    channelSamples[first + k][i] = applyPowerStage (gateCapturedSample (pairSteps[(size_t) k], first + k), k, on);
            }
        }
        else
        {
            const bool on = isOn;

            // Fully faded in, the power stage leaves every channel as it is and only keeps the
            // fade-out ready.
            const bool fadedIn = ramp (fadeIn, 0).isFinished && (bufferChannels < 2 || ramp (fadeIn, 1).isFinished);

            if (on && fadedIn && bufferChannels > 0)
                resetRamps (fadeOut);
            else
            {
                for (int channel = 0; channel < bufferChannels; ++channel)
                {
                    float& sample = channelSamples[channel][i];
                    sample = applyPowerStage (sample, channel % 2, on);
                }
            }
        }

        if (capturing)
            ++writePos;

        ++sampleCounter;
    }
}
