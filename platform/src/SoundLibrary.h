#pragma once
// The sound library under the PortAudio back ends: PortAudio itself, or a
// stand-in that tests put in its place (a library whose start fails, then
// works, as when a microphone is plugged in later).
//
// The back ends initialise the library at their first start and keep it
// while starts succeed.  A start that fails, with no stream of the library
// open, lets the library go again, so that the next start initialises it
// afresh and looks at the devices there are then: a failure is never
// remembered beyond the recording that met it.
#include <cstdint>
#include <string>

namespace talvor::platform::detail {

class SoundLibrary {
public:
    virtual ~SoundLibrary() = default;

    // Called on the library's thread with `frames` samples from the input
    // (null for none) and room for as many to play (null for none); false
    // when the stream has played all it has.
    using Callback = bool (*)(const std::int16_t* input, std::int16_t* output, unsigned long frames, void* user);

    // Initialises the library, which then knows the devices there are now.
    // False with the library's own text.
    virtual bool initialise(std::string* error) = 0;
    // Lets the library go (no stream is open).
    virtual void terminate() = 0;
    // Opens and starts a stream on the default device, with one input or one
    // output channel of the system's format; the stream, or null with the
    // device's own text.
    virtual void* start(int inputs, int outputs, Callback callback, void* user, std::string* error) = 0;
    // Stops and closes a stream that start() gave.
    virtual void stop(void* stream) = 0;
};

// Puts `library` (null: PortAudio) under the PortAudio back ends from their
// next start on; the library in place before is let go.  False, and nothing
// changed, while a stream is open.
bool useSoundLibrary(SoundLibrary* library);

}  // namespace talvor::platform::detail
