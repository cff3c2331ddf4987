/*
 * Loads a hidden Markov model from a .mod file and answers lookups on it. The file is a 52-byte
 * header of little-endian 16-bit fields and a float model constant, followed by four float tables:
 * transitions, mixture weights, means and variances. LoadModBytes checks the exact size and every
 * value before anything is replaced. It then derives log transitions, inverse variances and
 * per-component Gaussian factors, and packs a feature-major CompiledModel with per-state floor
 * scores. The accessors clamp their indices in place, and density_function evaluates one mixture
 * component of one state on one frame of a feature vector.
 */
#include "hmmview/HmmModel.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "common/FileNames.h"
#include "common/NumberText.h"
#include "hmmview/DensityFloor.h"

#include "ComponentSums.h"

namespace talvor::hmmview {

namespace {

// Bytes before the first table; every header field read below lies inside this range.
constexpr std::size_t kHeaderBytes = 52;

// A process-wide counter: each model replacement takes the next value, so no two loads share a
// generation, even across threads.
std::atomic<std::uint64_t> g_nextGeneration{1};

// Reads a little-endian signed 16-bit value: bytes 0xFE 0xFF give 0xFFFE, that is -2. The caller
// must make sure that offset + 1 lies inside bytes.
std::int32_t int16At(const std::string& bytes, std::size_t offset)
{
    const auto lo = static_cast<std::uint8_t>(bytes[offset]);
    const auto hi = static_cast<std::uint8_t>(bytes[offset + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

// Builds the word from the highest address down, so the first byte ends up least significant
// (little-endian), then reinterprets the bits as a float.
float floatAt(const std::string& bytes, std::size_t offset)
{
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
    return std::bit_cast<float>(u);
}

// The name rule: the file-name part in lower case, cut before its first
// ".mod", then ".mod" appended.  Folders keep their spelling.
std::string modFileName(std::string_view given)
{
    // Example: Data/Word.MOD.bak keeps Data/, lowers Word.MOD.bak to word.mod.bak, cuts at .mod
    // and returns Data/word.mod; a name without .mod simply gets it appended.
    std::string path = normalizeSeparators(given);
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(nameStart);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const std::size_t cut = name.find(".mod");
    if (cut != std::string::npos)
        name.erase(cut);
    name += ".mod";
    return path.substr(0, nameStart) + name;
}

bool validDate(std::int32_t year, std::int32_t month, std::int32_t day)
{
    // The ranges are checked first so the unsigned casts below get meaningful values; ok() then
    // rejects days a month lacks, such as 31 April or 29 February in a non-leap year.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year{year},
                                          std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    return ymd.ok();
}

// Reads `count` floats from `offset`; false on the first value that breaks the rule.
bool readTable(const std::string& bytes, std::size_t offset, std::size_t count, bool mayBeNegative,
               std::vector<float>* out)
{
    // out is sized first, and on a failure it keeps the values read so far. Only the means pass
    // mayBeNegative; the other tables must be zero or above. Offsets stay in range because the
    // caller has already matched the file size exactly.
    out->resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float v = floatAt(bytes, offset + 4 * i);
        if (!std::isfinite(v) || (!mayBeNegative && v < 0.0f))
            return false;
        (*out)[i] = v;
    }
    return true;
}

}  // namespace

std::string modelFileNameProblem(const std::string& path)
{
    // Only the extension after the last dot of the file-name part counts, compared in lower case:
    // Word.MOD passes and a.txt gets the message. A name with no dot, or whose last dot is its
    // first character, also passes, and LoadMOD's modFileName then appends .mod to it.
    const std::string normal = normalizeSeparators(path);
    const std::size_t slash = normal.rfind('/');
    const std::string name = slash == std::string::npos ? normal : normal.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (extension == "mod")
        return {};
    return path + " is not a model file: the name of a model file ends in .mod.";
}

HmmModel::HmmModel()
    : m_small(1e-30f)
    , m_big(1.0f / m_small)
{
}

ModLoadReport HmmModel::LoadMOD(std::string& fileName)
{
    ModLoadReport report;
    // The caller's name is rewritten in place to the .mod form, and that form is kept as the file
    // label even when opening fails.
    fileName = modFileName(fileName);
    m_fileLabel = fileName;

    std::string path;
    std::string bytes;
    // opened is set only once the file is found and read whole; the parse's own opened flag is not
    // copied.
    if (!findFileName(fileName, &path) || !readFileWhole(path, &bytes)) {
        report.error = "Cannot open model file " + fileName;
        return report;
    }
    report.opened = true;
    const ModLoadReport parsed = LoadModBytes(bytes, fileName);
    report.loaded = parsed.loaded;
    report.error = parsed.error;
    report.warnings = parsed.warnings;
    return report;
}

ModLoadReport HmmModel::LoadModBytes(const std::string& bytes, const std::string& fileName)
{
    ModLoadReport report;
    report.opened = true;
    // The header size is checked before any field is read, because int16At and floatAt do not
    // check bounds.
    if (bytes.size() < kHeaderBytes) {
        report.error = "Model file " + fileName + " is shorter than its header (" +
                       numberText(static_cast<std::int32_t>(bytes.size())) + " bytes)";
        return report;
    }
    const std::int32_t F = int16At(bytes, 24);
    const std::int32_t S = int16At(bytes, 26);
    // The feature, state and mixture counts come from the header, and each must be positive before
    // any size is computed from them.
    const std::int32_t M = int16At(bytes, 28);
    if (F < 1 || S < 1 || M < 1) {
        report.error = "Model file " + fileName + " announces " + numberText(S) + " states, " +
                       numberText(M) + " mixtures and " + numberText(F) +
                       " features; each must be at least 1";
        return report;
    }
    const std::uint64_t s = static_cast<std::uint64_t>(S);
    const std::uint64_t m = static_cast<std::uint64_t>(M);
    const std::uint64_t f = static_cast<std::uint64_t>(F);
    // Sizes are computed in 64 bits so that large header counts cannot wrap. Example: S = 3, M =
    // 2, F = 4 gives 9 + 6 + 2*24 = 63 floats, so the file must be exactly 52 + 252 = 304 bytes; a
    // single extra or missing byte is rejected.
    const std::uint64_t expected = kHeaderBytes + 4 * (s * s + s * m + 2 * s * m * f);
    if (bytes.size() != expected) {
        report.error = "Model file " + fileName + " holds " + std::to_string(bytes.size()) +
                       " bytes; its header announces " + std::to_string(expected);
        return report;
    }
    const float modelConst = floatAt(bytes, 48);
    if (!std::isfinite(modelConst) || modelConst < 0.0f) {
        report.error = "Model file " + fileName + " has an invalid model constant";
        return report;
    }

    std::vector<float> trans, weights, means, covars;
    std::size_t offset = kHeaderBytes;
    const std::size_t nTrans = static_cast<std::size_t>(s * s);
    const std::size_t nWeights = static_cast<std::size_t>(s * m);
    const std::size_t nGauss = static_cast<std::size_t>(s * m * f);
    // The four tables follow each other in file order, and each read runs only if the previous one
    // passed.
    bool ok = readTable(bytes, offset, nTrans, false, &trans);
    offset += 4 * nTrans;
    ok = ok && readTable(bytes, offset, nWeights, false, &weights);
    offset += 4 * nWeights;
    ok = ok && readTable(bytes, offset, nGauss, true, &means);
    offset += 4 * nGauss;
    ok = ok && readTable(bytes, offset, nGauss, false, &covars);
    if (!ok) {
        report.error = "Model file " + fileName +
                       " holds a negative or non-finite probability, weight, mean or variance";
        return report;
    }

    // Derived tables: zero until a model of at least 3 states is loaded.
    std::vector<float> logTrans(nTrans, 0.0f), invCovars(nGauss, 0.0f), factors(nWeights, 0.0f);
    // A model of fewer than 3 states still reaches the replacement below, but with the derived
    // tables left at zero, m_loaded false and an error returned.
    const bool complete = S >= 3;
    std::size_t zeroVariances = 0;
    if (complete) {
        for (std::int32_t st = 0; st < S; ++st) {
            for (std::int32_t mx = 0; mx < M; ++mx) {
                // Component c = mx + M*st; its F features start at F*c in both the means and the
                // variances.
                const std::size_t base = static_cast<std::size_t>(F) * (mx + static_cast<std::size_t>(M) * st);
                double p = 1.0;
                for (std::int32_t ft = 0; ft < F; ++ft)
                    p = p * covars[base + ft];
                p = p + 1e-30;
                // factor = modelConst / sqrt(product of the component's variances + 1e-30),
                // computed in double; e.g. a constant of 0.5 with variances 4 and 1 gives 0.5 / 2
                // = 0.25. A zero variance makes the product 1e-30, so the factor becomes about
                // modelConst * 1e15 and may exceed float.
                const float factor = static_cast<float>(modelConst / std::sqrt(p));
                if (!std::isfinite(factor)) {
                    report.error = "Model file " + fileName +
                                   " gives a Gaussian factor too large for a 32-bit float";
                    return report;
                }
                factors[static_cast<std::size_t>(mx) + static_cast<std::size_t>(M) * st] = factor;
                for (std::int32_t ft = 0; ft < F; ++ft) {
                    const float v = covars[base + ft];
                    if (v == 0.0f) {
                        // No inverse: the feature does not count in the density.
                        ++zeroVariances;
                        continue;
                    }
                    const float inv = 1.0f / v;
                    // A tiny positive variance can give an infinite inverse; that fails the whole
                    // load instead of being skipped like a zero.
                    if (!std::isfinite(inv)) {
                        report.error = "Model file " + fileName + " has a variance too small to invert";
                        return report;
                    }
                    invCovars[base + ft] = inv;
                }
            }
            for (std::int32_t i = 0; i < S; ++i) {
                const std::size_t at = static_cast<std::size_t>(i) + static_cast<std::size_t>(S) * st;
                // Stored as log(p + 1e-30), so a zero transition becomes about -69 instead of
                // minus infinity.
                logTrans[at] = static_cast<float>(std::log(static_cast<double>(trans[at]) + 1e-30));
            }
        }
    }

    // Everything checked: the file replaces the model.
    const char* nameField = bytes.data();
    // The word is the first 16 header bytes, cut at the first NUL if there is one.
    m_word.assign(nameField, strnlen(nameField, 16));
    m_modelID = int16At(bytes, 16);
    m_frequency = int16At(bytes, 18);
    m_windowLength = int16At(bytes, 20);
    m_windowShift = int16At(bytes, 22);
    m_nParams = F;
    m_nStates = S;
    m_nMixtures = M;
    m_maxSkips = int16At(bytes, 30);
    const std::int32_t year = int16At(bytes, 42);
    const std::int32_t month = int16At(bytes, 44);
    const std::int32_t day = int16At(bytes, 46);
    // An invalid header date leaves m_trainDate as it was.
    if (validDate(year, month, day))
        m_trainDate = TrainDate{year, month, day};
    m_modelConst = modelConst;
    m_trans = std::move(trans);
    m_weights = std::move(weights);
    m_means = std::move(means);
    m_covars = std::move(covars);
    m_logTrans = std::move(logTrans);
    m_invCovars = std::move(invCovars);
    m_factors = std::move(factors);
    // m_loaded is true only for a model of 3 or more states, although the tables are replaced
    // either way.
    m_loaded = complete;
    m_generation = g_nextGeneration.fetch_add(1);

    // The compiled form is reset first, so a model of fewer than 3 states leaves it empty.
    m_compiled = CompiledModel{};
    if (complete) {
        const std::size_t C = nWeights;
        // The C components are rounded up to a multiple of kComponentLanes L with (C + L - 1) / L
        // * L; e.g. C = 6 and L = 4 gives 8. The padding components keep zero means, inverses and
        // floor thresholds.
        const std::size_t stride = (C + kComponentLanes - 1) / kComponentLanes * kComponentLanes;
        m_compiled.components = static_cast<std::int32_t>(C);
        m_compiled.stride = static_cast<std::int32_t>(stride);
        m_compiled.means.assign(stride * f, 0.0f);
        m_compiled.invCovars.assign(stride * f, 0.0f);
        for (std::size_t c = 0; c < C; ++c)
            for (std::size_t ft = 0; ft < f; ++ft) {
                // Transposed to feature-major order: the values of all components for one feature
                // lie side by side, at ft * stride + c.
                m_compiled.means[ft * stride + c] = m_means[c * f + ft];
                m_compiled.invCovars[ft * stride + c] = m_invCovars[c * f + ft];
            }
        m_compiled.factors = m_factors;
        m_compiled.weights = m_weights;
        m_compiled.floorFrom.assign(stride, 0.0f);
        // Each real component gets its own floor threshold, derived from its factor by
        // floorSumThreshold.
        for (std::size_t c = 0; c < C; ++c)
            m_compiled.floorFrom[c] = floorSumThreshold(m_factors[c]);
        // The observation score of a state whose every component is at the
        // floor: the same steps as for any frame, so the same bits.
        const float floor = densityFloor();
        m_compiled.floorScores.resize(static_cast<std::size_t>(S));
        for (std::size_t st = 0; st < static_cast<std::size_t>(S); ++st) {
            float acc = m_small;
            for (std::size_t mx = 0; mx < static_cast<std::size_t>(M); ++mx)
                acc = m_weights[st * static_cast<std::size_t>(M) + mx] * floor + acc;
            // acc is m_small plus the sum of the state's weights times the density floor, and the
            // stored score is its natural log.
            m_compiled.floorScores[st] = static_cast<float>(std::log(static_cast<double>(acc)));
        }
    }

    // The error for too few states comes after the replacement, so a caller sees loaded false
    // while the new header values are already in place.
    if (!complete) {
        report.error = "Model file " + fileName + " has " + numberText(S) +
                       " states; a model needs at least 3";
        return report;
    }
    // Zero variances only add a warning; the model still loads.
    if (zeroVariances > 0)
        report.warnings.push_back("Model file " + fileName + ": " + std::to_string(zeroVariances) +
                                  " zero variances; those features do not count in the density");
    report.loaded = true;
    return report;
}

float HmmModel::GetModelTrans(std::int32_t& state1, std::int32_t& state2) const
{
    // Both indices are clamped and written back to the caller. state1 is forced into [0, S-1], but
    // state2 is only lowered, so a negative state2, or a model without states, returns 0.
    if (state1 >= m_nStates)
        state1 = m_nStates - 1;
    if (state1 < 0)
        state1 = 0;
    if (state2 >= m_nStates)
        state2 = m_nStates - 1;
    if (state2 < 0 || m_nStates < 1)
        return 0.0f;
    // The lookup is at state1 + S*state2, the same layout the load loop uses for the transition
    // table.
    return m_logTrans[static_cast<std::size_t>(state1) + static_cast<std::size_t>(m_nStates) * state2];
}

float HmmModel::GetModelWeight(std::int32_t& mixture, std::int32_t& state) const
{
    // Both indices are clamped into range and written back; e.g. mixture 7 in a 4-mixture model
    // becomes 3.
    if (state >= m_nStates)
        state = m_nStates - 1;
    if (state < 0)
        state = 0;
    if (mixture >= m_nMixtures)
        mixture = m_nMixtures - 1;
    if (mixture < 0)
        mixture = 0;
    // With no states or no mixtures there is no table to read, so 0 is returned.
    if (m_nStates < 1 || m_nMixtures < 1)
        return 0.0f;
    return m_weights[static_cast<std::size_t>(mixture) + static_cast<std::size_t>(m_nMixtures) * state];
}

float HmmModel::density_function(std::int32_t state, std::int32_t m, std::span<const float> vector,
                                 std::int32_t frame) const
{
    const std::int32_t F = m_nParams;
    // Any out-of-range state, mixture or frame, or a vector too short to hold frame k's F values
    // (F*(k+1) floats), returns the floor 1e-30.
    if (state < 0 || state >= m_nStates || m < 0 || m >= m_nMixtures || frame < 0 ||
        static_cast<std::uint64_t>(F) * (static_cast<std::uint64_t>(frame) + 1) > vector.size())
        return static_cast<float>(0.0 * 0.0 + 1e-30);
    const std::size_t c = static_cast<std::size_t>(m) + static_cast<std::size_t>(m_nMixtures) * state;
    // Frames lie one after another in vector, F floats each, so frame k starts at F*k.
    const float* x = vector.data() + static_cast<std::size_t>(F) * frame;
    const float* mean = m_means.data() + c * F;
    const float* inv = m_invCovars.data() + c * F;
    float sum = 0.0f;
    for (std::int32_t f = 0; f < F; ++f) {
        // A zero variance has no inverse (0 here): the feature does not count,
        // even where d * d is infinite (0 * inf would be NaN).
        if (inv[f] == 0.0f)
            continue;
        const float d = x[f] - mean[f];
        sum = sum + d * d * inv[f];
    }
    // The result is factor * exp(-sum/2) + 1e-30, where sum is the inverse-variance-weighted
    // squared distance; at the mean the sum is 0 and the result is the factor plus 1e-30.
    return static_cast<float>(static_cast<double>(m_factors[c]) * std::exp(static_cast<double>(sum) / -2.0) +
                              1e-30);
}

}  // namespace talvor::hmmview
