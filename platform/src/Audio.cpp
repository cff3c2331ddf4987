/*
 * Sound inputs and outputs are chosen here from the environment: TALVOR_AUDIO_IN and
 * TALVOR_AUDIO_OUT pick the PortAudio device, silence, or a WAV path. Outputs other than the
 * device are TimedOutput objects. They keep a copy of the samples and work out the play position
 * from a steady clock, guarded by one mutex. Inputs other than the device wrap a room source in
 * the continuous input, with pace and mode read from two further variables.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "AudioInternal.h"
#include "platform/Audio.h"

namespace talvor::platform {

SoundInput::~SoundInput() = default;
SoundOutput::~SoundOutput() = default;

namespace {

using Clock = std::chrono::steady_clock;

// The value is multiplied before it is divided, so precision is kept and the result is truncated.
// Half a second is 500000 µs, which gives 500000 * kSampleRate / 1000000, half the rate.
std::size_t samplesFor(Clock::duration d)
{
    return std::size_t(std::chrono::duration_cast<std::chrono::microseconds>(d).count() * kSampleRate / 1000000);
}

// An output whose position advances in real time over a copy of the samples;
// the WAV output also writes the copy to its file.
class TimedOutput final : public SoundOutput {
public:
    explicit TimedOutput(std::string path) : m_path(std::move(path)) {}

    bool play(const std::int16_t* samples, std::size_t count, std::string* error) override
    {
        if (!samples || count == 0) {
            if (error)
                *error = "No samples to play.";
            return false;
        }
        // The copy and the WAV write come before the lock. A failed write returns false and leaves
        // any earlier playback state untouched.
        std::vector<std::int16_t> copy(samples, samples + count);
        if (!m_path.empty() && !writeWav(m_path, copy.data(), copy.size(), error))
            return false;
        std::lock_guard lock(m_mutex);
        m_copy = std::move(copy);
        // The start time is what makes position() count from zero.
        m_start = Clock::now();
        m_playing = true;
        return true;
    }

    std::size_t position() const override
    {
        std::lock_guard lock(m_mutex);
        return positionLocked();
    }

    bool isPlaying() const override
    {
        std::lock_guard lock(m_mutex);
        // This turns false as soon as the clock passes the end of the copy, even if close() is
        // never called.
        return m_playing && positionLocked() < m_copy.size();
    }

    std::size_t close() override
    {
        std::lock_guard lock(m_mutex);
        // The position is frozen into m_stoppedAt, so position() keeps returning it after close().
        const std::size_t p = positionLocked();
        m_playing = false;
        m_stoppedAt = p;
        m_copy.clear();
        return p;
    }

private:
    std::size_t positionLocked() const
    {
        if (!m_playing)
            return m_stoppedAt;
        // The clamp holds the position at the length of the copy once the time has run past it.
        return std::min(m_copy.size(), samplesFor(Clock::now() - m_start));
    }

    const std::string m_path;
    mutable std::mutex m_mutex;
    std::vector<std::int16_t> m_copy;
    Clock::time_point m_start;
    bool m_playing = false;
    std::size_t m_stoppedAt = 0;
};

std::string envValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// True when the environment variable `name` holds `other`.  Unset, empty or
// `usual` gives false, and so does any other text, after one line on standard
// error (once per `warned`) that names the two.
bool otherChoiceInEnvironment(const char* name, const char* usual, const char* other, std::once_flag& warned)
{
    const std::string v = envValue(name);
    if (v == other)
        return true;
    if (!v.empty() && v != usual)
        std::call_once(warned, [&]() {
            std::cerr << name << "=" << v << " is not \"" << usual << "\" or \"" << other << "\"; using " << usual
                      << "\n";
        });
    return false;
}

Pace paceFromEnvironment()
{
    // Each variable has its own flag, so an unknown value is reported once per process for each
    // variable.
    static std::once_flag warned;
    return otherChoiceInEnvironment("TALVOR_AUDIO_PACE", "realtime", "fast", warned) ? Pace::Fast : Pace::RealTime;
}

InputMode inputModeFromEnvironment()
{
    static std::once_flag warned;
    return otherChoiceInEnvironment("TALVOR_AUDIO_IN_MODE", "per-recording", "continuous", warned)
               ? InputMode::Continuous
               : InputMode::PerRecording;
}

}  // namespace

std::string soundInputSelection()
{
    // The three values are joined with newlines, so a change in any of them changes the string. An
    // unset variable shows up as an empty line.
    return envValue("TALVOR_AUDIO_IN") + '\n' + envValue("TALVOR_AUDIO_IN_MODE") + '\n' + envValue("TALVOR_AUDIO_PACE");
}

std::unique_ptr<SoundInput> createWavFileInput(const std::string& path, Pace pace, InputMode mode)
{
    return detail::makeContinuousInput(detail::makeRoomSource(path, pace, mode));
}

std::unique_ptr<SoundInput> createNullInput(Pace pace, InputMode mode)
{
    // An empty path makes the room source play silence.
    return createWavFileInput(std::string(), pace, mode);
}

std::unique_ptr<SoundOutput> createWavFileOutput(const std::string& path)
{
    return std::make_unique<TimedOutput>(path);
}

std::unique_ptr<SoundOutput> createNullOutput()
{
    return std::make_unique<TimedOutput>(std::string());
}

std::unique_ptr<SoundInput> createSoundInput()
{
    const std::string v = envValue("TALVOR_AUDIO_IN");
    // An unset variable or "default" selects the device, "null" selects silence, and any other
    // text is used as a WAV path. Pace and mode are read only for the last two.
    if (v.empty() || v == "default")
        return createPortAudioInput();
    if (v == "null")
        return createNullInput(paceFromEnvironment(), inputModeFromEnvironment());
    return createWavFileInput(v, paceFromEnvironment(), inputModeFromEnvironment());
}

std::unique_ptr<SoundOutput> createSoundOutput()
{
    const std::string v = envValue("TALVOR_AUDIO_OUT");
    if (v.empty() || v == "default")
        return createPortAudioOutput();
    if (v == "null")
        return createNullOutput();
    return createWavFileOutput(v);
}

}  // namespace talvor::platform
