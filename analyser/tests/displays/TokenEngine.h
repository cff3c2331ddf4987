#pragma once
// An engine that hands out one recorded token (TokenFixture.h) at every
// recording, for tests and render tools that show a real word in the window.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TokenFixture.h"
#include "analyser/Profiler.h"

namespace talvor::analyser::testing {

class TokenEngine final : public AnalyserEngine {
public:
    explicit TokenEngine(const RecordedToken& t) : m_token(t) {}
    int plays = 0;  // playbacks opened
    std::int32_t InitSoundCard() override { return 0; }
    std::intptr_t TokenProces(std::uint32_t) override { return 1; }
    std::int32_t StopTokenProces() override { return 0; }
    std::int32_t GetTokenParam(float* features, std::int32_t* startFrame, std::int32_t* endFrame,
                               std::int16_t* samples, std::int32_t* startSample, std::int32_t* endSample) override
    {
        std::memcpy(features, m_token.featureBuf.data(), std::size_t(m_token.wStop + 10) * 20 * sizeof(float));
        std::memcpy(samples, m_token.sampleBuf.data(), std::size_t(m_token.endSample + 801) * sizeof(std::int16_t));
        *startFrame = m_token.wStart;
        *endFrame = m_token.wStop;
        *startSample = m_token.startSample;
        *endSample = m_token.endSample;
        return m_token.status;
    }
    std::int32_t ChangeTokenMaxFrames(std::int32_t f) override { return f; }
    std::intptr_t OpenSoundCardOut(const std::int16_t*, std::int32_t) override { return ++plays; }
    std::int32_t CloseSoundCardOut() override { return 0; }
    std::int32_t CloseSoundCardIn() override { return 0; }

private:
    const RecordedToken& m_token;
};

// "seven" said by one speaker, recorded once per test program.
inline const RecordedToken& sevenToken()
{
    static const RecordedToken token = [] {
        const char* root = std::getenv("TALVOR_SOURCE_DIR");
        return recordToken(std::string(root ? root : ".") + "/engine/tests/fixtures/seven_en-us.wav");
    }();
    return token;
}

}  // namespace talvor::analyser::testing
