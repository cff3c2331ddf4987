// PortAudio back ends on the default input and output devices.
#include <portaudio.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "AudioInternal.h"
#include "SoundLibrary.h"
#include "platform/Audio.h"

namespace talvor::platform {

namespace {

// Pa_Initialize and the stream calls are not thread safe.
std::mutex& paMutex()
{
    static std::mutex* const m = new std::mutex;  // never destroyed: devices may close at exit
    return *m;
}

// While the back ends are probed (initialisation, opening a stream) the
// sound libraries' own messages ("ALSA lib ... cannot find card", "jack
// server is not running ...") are kept off the terminal: a failure reaches
// the user as the device's error text.  Outside a probe they print as usual.
std::atomic<bool> g_probing{false};

using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler);
using JackMessageFunction = void (*)(const char*);
using JackSetFunction = void (*)(JackMessageFunction);

void alsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    if (g_probing.load())
        return;
    std::fprintf(stderr, "ALSA lib %s:%i:(%s) ", file, line, function);
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    if (err)
        std::fprintf(stderr, ": %s", std::strerror(err < 0 ? -err : err));
    std::fputc('\n', stderr);
}

void jackMessage(const char* text)
{
    if (!g_probing.load())
        std::fprintf(stderr, "%s\n", text);
}

// The handlers are reached through the libraries PortAudio is linked with,
// when they are there.
void installMessageHandlers()
{
    if (auto set = reinterpret_cast<AlsaSetHandler>(::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
        set(&alsaMessage);
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<JackSetFunction>(::dlsym(RTLD_DEFAULT, name)))
            set(&jackMessage);
}

class Probing {
public:
    Probing() { g_probing.store(true); }
    ~Probing() { g_probing.store(false); }
};

std::atomic<std::size_t> g_initialisations{0};

constexpr const char* kNoInputHint =
    "No microphone? Let a WAV file be the speaker: start with TALVOR_AUDIO_IN=path.wav (see the README).";
constexpr const char* kNoOutputHint =
    "No loudspeaker? Start with TALVOR_AUDIO_OUT=null, or TALVOR_AUDIO_OUT=path.wav to write what is played (see the README).";

// The device's own error text; for a host error also the host's text.
std::string paErrorText(PaError err)
{
    std::string text = Pa_GetErrorText(err);
    if (err == paUnanticipatedHostError) {
        const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
        if (info && info->errorText && *info->errorText)
            text += std::string(": ") + info->errorText;
    }
    return text;
}

// PortAudio itself.  Called with paMutex held.
class PortAudioLibrary final : public detail::SoundLibrary {
public:
    bool initialise(std::string* error) override
    {
        if (!m_handlersInstalled) {
            installMessageHandlers();
            m_handlersInstalled = true;
        }
        Probing quiet;
        const PaError err = Pa_Initialize();
        if (err != paNoError) {
            *error = paErrorText(err);
            return false;
        }
        return true;
    }

    void terminate() override
    {
        Probing quiet;
        Pa_Terminate();
    }

    void* start(int inputs, int outputs, Callback callback, void* user, std::string* error) override
    {
        auto run = std::make_unique<Run>();
        run->callback = callback;
        run->user = user;
        Probing quiet;
        PaError err = Pa_OpenDefaultStream(&run->stream, inputs, outputs, paInt16, kSampleRate,
                                           paFramesPerBufferUnspecified, &PortAudioLibrary::call, run.get());
        if (err == paNoError) {
            err = Pa_StartStream(run->stream);
            if (err != paNoError)
                Pa_CloseStream(run->stream);
        }
        if (err != paNoError) {
            *error = paErrorText(err);
            return nullptr;
        }
        return run.release();
    }

    void stop(void* stream) override
    {
        std::unique_ptr<Run> run(static_cast<Run*>(stream));
        Pa_AbortStream(run->stream);
        Pa_CloseStream(run->stream);
    }

private:
    struct Run {
        PaStream* stream = nullptr;
        Callback callback = nullptr;
        void* user = nullptr;
    };

    static int call(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* user)
    {
        const auto* run = static_cast<const Run*>(user);
        return run->callback(static_cast<const std::int16_t*>(input), static_cast<std::int16_t*>(output), frames,
                             run->user)
                   ? paContinue
                   : paComplete;
    }

    bool m_handlersInstalled = false;
};

// The library under the back ends and what it holds (see SoundLibrary.h);
// guarded by paMutex.
struct LibraryState {
    detail::SoundLibrary* library = nullptr;  // null: PortAudio
    bool initialised = false;
    int streams = 0;  // open
};

LibraryState& libraryState()
{
    static auto* const s = new LibraryState;  // never destroyed: devices may close at exit
    return *s;
}

detail::SoundLibrary& currentLibrary(const LibraryState& s)
{
    static auto* const portAudio = new PortAudioLibrary;  // never destroyed, as above
    return s.library ? *s.library : *portAudio;
}

// Starts a stream on the default device, initialising the library first when
// it is not; null with the error text and how to go on without the device.
void* startStream(int inputs, int outputs, detail::SoundLibrary::Callback callback, void* user, std::string* error)
{
    std::lock_guard lock(paMutex());
    LibraryState& s = libraryState();
    detail::SoundLibrary& library = currentLibrary(s);
    std::string why;
    void* stream = nullptr;
    if (!s.initialised) {
        g_initialisations.fetch_add(1);
        s.initialised = library.initialise(&why);
    }
    if (s.initialised) {
        stream = library.start(inputs, outputs, callback, user, &why);
        if (stream) {
            ++s.streams;
            return stream;
        }
        // The device may come later (plugged in, its sound server started):
        // with nothing open the library is let go, and the next start looks
        // at the devices afresh.
        if (s.streams == 0) {
            library.terminate();
            s.initialised = false;
        }
    }
    if (error)
        *error = why + "\n" + (inputs > 0 ? kNoInputHint : kNoOutputHint);
    return nullptr;
}

void stopStream(void* stream)
{
    std::lock_guard lock(paMutex());
    LibraryState& s = libraryState();
    currentLibrary(s).stop(stream);
    --s.streams;
}

}  // namespace

bool detail::useSoundLibrary(SoundLibrary* library)
{
    std::lock_guard lock(paMutex());
    LibraryState& s = libraryState();
    if (s.streams > 0)
        return false;
    if (s.initialised)
        currentLibrary(s).terminate();
    s.initialised = false;
    s.library = library;
    return true;
}

namespace {

// The default input device capturing into a ring; the device's callback is
// the only writer.
class PortAudioSource final : public detail::CaptureSource {
public:
    PortAudioSource() : m_ring(kCaptureRingSamples) {}
    ~PortAudioSource() override { stop(); }

    bool start(std::string* error) override
    {
        if (m_stream)
            return true;
        // Positions go on from where the last run ended; nothing before is held.
        m_base.store(m_written.load());
        m_stream = startStream(1, 0, &PortAudioSource::callback, this, error);
        return m_stream != nullptr;
    }
    void stop() override
    {
        if (!m_stream)
            return;
        stopStream(m_stream);
        m_stream = nullptr;
    }
    std::uint64_t captured() const override { return m_written.load(std::memory_order_acquire); }
    std::uint64_t oldest() const override
    {
        const std::uint64_t w = captured();
        return std::max(m_base.load(), w > m_ring.size() ? w - m_ring.size() : 0);
    }
    bool read(std::uint64_t from, std::int16_t* out, std::size_t n) const override
    {
        const std::size_t mask = m_ring.size() - 1;
        for (std::size_t k = 0; k < n; ++k)
            out[k] = m_ring[std::size_t(from + k) & mask];
        // Still held after the copy: the device did not write over it meanwhile.
        return from >= oldest();
    }

private:
    static bool callback(const std::int16_t* in, std::int16_t*, unsigned long frames, void* user)
    {
        auto* self = static_cast<PortAudioSource*>(user);
        const std::size_t mask = self->m_ring.size() - 1;
        const std::uint64_t w = self->m_written.load(std::memory_order_relaxed);
        for (unsigned long k = 0; k < frames; ++k)
            self->m_ring[std::size_t(w + k) & mask] = in ? in[k] : std::int16_t{0};
        self->m_written.store(w + frames, std::memory_order_release);
        return true;
    }

    std::vector<std::int16_t> m_ring;  // a power of two long
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_base{0};
    void* m_stream = nullptr;
};

class PortAudioOutput final : public SoundOutput {
public:
    ~PortAudioOutput() override { close(); }

    bool play(const std::int16_t* samples, std::size_t count, std::string* error) override
    {
        if (!samples || count == 0) {
            if (error)
                *error = "No samples to play.";
            return false;
        }
        close();
        m_copy.assign(samples, samples + count);
        m_position.store(0);
        m_stream = startStream(0, 1, &PortAudioOutput::callback, this, error);
        if (!m_stream) {
            m_copy.clear();
            return false;
        }
        return true;
    }

    std::size_t position() const override { return m_position.load(std::memory_order_acquire); }
    bool isPlaying() const override { return m_stream && position() < m_copy.size(); }

    std::size_t close() override
    {
        const std::size_t p = m_position.load();
        if (!m_stream)
            return p;
        stopStream(m_stream);
        m_stream = nullptr;
        m_copy.clear();
        return p;
    }

private:
    static bool callback(const std::int16_t*, std::int16_t* out, unsigned long frames, void* user)
    {
        auto* self = static_cast<PortAudioOutput*>(user);
        const std::size_t done = self->m_position.load(std::memory_order_relaxed);
        const std::size_t n = std::min<std::size_t>(frames, self->m_copy.size() - done);
        std::memcpy(out, self->m_copy.data() + done, n * sizeof(std::int16_t));
        std::memset(out + n, 0, (frames - n) * sizeof(std::int16_t));
        self->m_position.store(done + n, std::memory_order_release);
        return done + n < self->m_copy.size();
    }

    void* m_stream = nullptr;
    std::vector<std::int16_t> m_copy;
    std::atomic<std::size_t> m_position{0};
};

}  // namespace

std::unique_ptr<SoundInput> createPortAudioInput()
{
    return detail::makeContinuousInput(std::make_unique<PortAudioSource>());
}

std::size_t soundBackendInitialisations()
{
    return g_initialisations.load();
}

std::unique_ptr<SoundOutput> createPortAudioOutput()
{
    return std::make_unique<PortAudioOutput>();
}

}  // namespace talvor::platform
