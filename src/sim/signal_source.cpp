// Input sources of the model: the description parser, the signal functions and the WAV reader.
#include "sim/signal_source.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

namespace sim {

namespace {

// Upper bound on the frequency parseSource accepts for sine, square and triangle; the error text
// quotes it as 50 MHz.
constexpr double kMaxFrequencyHz = 50e6;

// Accepts one whole field only: empty text or more than 64 characters fails at once. A field is
// rejected if it has any character besides digits, '.', signs or exponent marks, if strtod stops
// before the end, or if the result is not finite. "1e3" gives 1000; "0x10" fails on the 'x'. On a
// false return, value may already hold the prefix strtod read.
bool parseNumber(std::string_view text, double& value)
{
    if (text.empty() || text.size() > 64) return false;
    std::string s(text);
    // strtod also takes hexadecimal, "inf" and "nan"; a source description has plain decimals only.
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    // The end pointer lets the check below reject trailing text: "1.5.2" stops after "1.5" and
    // fails.
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(value);
}

// Keeps empty fields: "a::b" gives "a", "", "b". Text without the separator gives one part, the
// whole text, and an empty text gives one empty part. So "sine:1000:" yields an empty third part
// that parseNumber then rejects.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        // At npos the length is npos, which takes the last field to the end of the text.
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Little-endian: builds the value from the highest byte down, so bytes 34h 12h read with bytes = 2
// give 1234h. It reads b[at] to b[at + bytes - 1] unchecked, so the caller must keep them inside
// the vector.
uint32_t readLe(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

// Fractional part toward minus infinity, so fraction(-0.25) is 0.75 and negative times still land
// in one period.
double fraction(double x) { return x - std::floor(x); }

// One period of a shape at phase p in 0..1, between -1 and 1.
double shapeAt(SourceKind kind, double p, double duty)
{
    switch (kind) {
    case SourceKind::sine: return std::sin(2 * std::numbers::pi * p);
    // High for the first duty share of the period, low for the rest.
    case SourceKind::square: return p < duty ? 1.0 : -1.0;
    case SourceKind::triangle:
        // Starts at the bottom, rises for the duty share of the period, falls for the rest.
        return p < duty ? -1.0 + 2.0 * p / duty : 1.0 - 2.0 * (p - duty) / (1.0 - duty);
    // Kinds without a periodic shape give 0; volts computes them without this function.
    case SourceKind::generator:
    case SourceKind::noise:
    case SourceKind::dc:
    case SourceKind::wav:
    case SourceKind::resistor:
    case SourceKind::current: return 0;
    }
    return 0;
}

// Loops the file: the time wraps into one pass over the n samples and the value is interpolated
// linearly between a sample and the next, the last one joined to the first. With n = 4 at 4 Hz, t
// = 1.375 s gives position 1.5: the mean of samples 1 and 2.
double wavAt(const WavData& wav, double t)
{
    const size_t n = wav.samples.size();
    if (n == 0 || wav.rateHz <= 0) return 0;
    double position = fraction(t * wav.rateHz / static_cast<double>(n)) * static_cast<double>(n);
    size_t i = static_cast<size_t>(position);
    // Guards the rounding case where fraction times n comes out as n itself.
    if (i >= n) i = n - 1;
    double f = position - static_cast<double>(i);
    return wav.samples[i] * (1 - f) + wav.samples[(i + 1) % n] * f;
}

} // namespace

// Deterministic noise: the same t and stream always give the same value. t is rounded to 0.1 ns.
// The stream goes into the top byte, so stream 1 (a noise source) and stream 2 (added noise)
// differ at the same instant. The word is then mixed by xor-shifts and multiplies.
double noiseAt(double t, uint32_t stream)
{
    uint64_t x = static_cast<uint64_t>(std::llround(t * 1e10)) ^ (static_cast<uint64_t>(stream) << 56);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    // The top 53 bits over 2^53 give a value in [0, 1), mapped onto [-1, 1).
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
}

// Checks the 12-byte header, then walks the chunks from offset 12. Each chunk is an 8-byte id and
// size followed by its body, padded to an even length. The format chunk must come before the data
// chunk, and the first data chunk ends the walk. On failure error is set; data is written only
// once every check has passed.
bool decodeWav(const std::vector<uint8_t>& b, WavData& data, std::string& error)
{
    if (b.size() < 12 || readLe(b, 0, 4) != 0x46464952u || readLe(b, 8, 4) != 0x45564157u) {
        error = "not a RIFF WAVE file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t id = readLe(b, at, 4);
        // Held in 64 bits so the comparisons with available below do not narrow.
        uint64_t size = readLe(b, at + 4, 4);
        size_t body = at + 8;
        // The loop condition keeps body within the vector, so this never underflows.
        uint64_t available = b.size() - body;
        if (id == 0x20746D66u) { // "fmt "
            if (size < 16 || size > available) {
                error = "WAV format chunk is truncated";
                return false;
            }
            format = static_cast<int>(readLe(b, body, 2));
            channels = static_cast<int>(readLe(b, body + 2, 2));
            rate = readLe(b, body + 4, 4);
            // Bytes 8 to 13 of the body are skipped; the frame size is derived below from the
            // channels and the bits.
            bits = static_cast<int>(readLe(b, body + 14, 2));
            // WAVE_FORMAT_EXTENSIBLE carries the real format in its sub-format GUID.
            if (format == 0xFFFE && size >= 26) format = static_cast<int>(readLe(b, body + 24, 2));
            haveFormat = true;
        } else if (id == 0x61746164u) { // "data"
            if (!haveFormat) {
                error = "WAV data comes before its format";
                return false;
            }
            // After the extensible substitution only format tag 1, integer PCM, is taken.
            if (format != 1 || (bits != 8 && bits != 16) || (channels != 1 && channels != 2) || rate == 0) {
                error = "unsupported WAV kind (8 or 16-bit PCM, mono or stereo)";
                return false;
            }
            if (size > available) size = available; // a file cut short still plays what it holds
            const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
            // A trailing partial frame is dropped: 16-bit stereo has 4-byte frames, so a size of
            // 10 gives 2 frames.
            const size_t frames = static_cast<size_t>(size) / frameBytes;
            if (frames == 0) {
                error = "WAV file holds no samples";
                return false;
            }
            data.rateHz = rate;
            data.samples.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                double v = 0;
                for (int c = 0; c < channels; ++c) {
                    size_t p = body + f * frameBytes + static_cast<size_t>(c) * (bits / 8);
                    // 8-bit samples are unsigned around 128 (0 gives -1, 255 gives about 0.992);
                    // 16-bit ones are signed and divided by 32768.
                    v += bits == 8 ? (b[p] - 128) / 128.0 : static_cast<int16_t>(readLe(b, p, 2)) / 32768.0;
                }
                // Stereo is mixed to mono by averaging: left 1.0 with right -1.0 gives 0.
                data.samples[f] = static_cast<float>(v / channels);
            }
            completeWavData(data);
            return true;
        }
        // Odd sizes carry one pad byte, so a 5-byte body moves on by 6.
        at = body + static_cast<size_t>(size) + (size & 1);
        // Stops the walk if the addition wrapped past the end of size_t.
        if (at < body) break;
    }
    error = haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
    return false;
}

// Computes the mean and the largest jump between neighbouring samples, counting the jump from the
// last back to the first because wavAt loops. Samples 0, 0.5, -0.5 give steps 0.5, 1 and 0.5, so
// maxStep is 1. steadySamples uses maxStep to bound how fast the file can change.
void completeWavData(WavData& data)
{
    const size_t frames = data.samples.size();
    double sum = 0;
    for (float v : data.samples) sum += v;
    data.mean = frames ? sum / static_cast<double>(frames) : 0;
    data.maxStep = 0;
    for (size_t f = 0; f < frames; ++f)
        data.maxStep = std::max(data.maxStep, std::fabs(double(data.samples[(f + 1) % frames]) - data.samples[f]));
}

// If status itself fails, for example when the path is missing, this returns true and leaves the
// report to the open that follows.
bool isSoundFileKind(const std::string& path, std::string& error)
{
    // A directory cannot be read as a stream, and a FIFO nobody writes would be waited on for good.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && !std::filesystem::is_regular_file(status)) {
        error = "sound file '" + path + "' is " + (std::filesystem::is_directory(status) ? "a directory" : "not a regular file");
        return false;
    }
    return true;
}

// Reads the whole file into memory, decodes it, and prefixes any decode error with the path.
bool loadWav(const std::string& path, WavData& data, std::string& error)
{
    if (!isSoundFileKind(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open WAV file '" + path + "'";
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!decodeWav(bytes, data, error)) {
        error = "'" + path + "': " + error;
        return false;
    }
    return true;
}

// Uses loadWav as the sound file reader; the overload below takes another reader, such as one a
// test provides.
bool parseSource(std::string_view text, Source& source, std::string& error) { return parseSource(text, source, error, loadWav); }

// Grammar is KIND[:VALUES][+noise=PEAK]. The result is built in a local Source and assigned only
// on success, so a failed parse leaves the caller's source as it was. s.text keeps the full text,
// noise suffix included.
bool parseSource(std::string_view text, Source& source, std::string& error, SoundFileReader readSoundFile)
{
    Source s;
    s.text = std::string(text);
    std::string_view body = text;
    // The last "+noise=" is taken, and everything after it must be one number:
    // "sine:1000:1+noise=0.1" gives noise 0.1 and body "sine:1000:1".
    size_t noiseAt = body.rfind("+noise=");
    if (noiseAt != std::string_view::npos) {
        if (!parseNumber(body.substr(noiseAt + 7), s.noise) || s.noise < 0) {
            error = "bad added noise in '" + s.text + "': expected +noise=PEAK with PEAK 0 or more";
            return false;
        }
        body = body.substr(0, noiseAt);
    }
    size_t colon = body.find(':');
    std::string_view kind = body.substr(0, colon);
    std::string_view rest = colon == std::string_view::npos ? std::string_view() : body.substr(colon + 1);
    auto fail = [&](const std::string& message) {
        error = message + " in '" + s.text + "'";
        return false;
    };
    // With no colon there are zero parts, so a bare "dc" fails the count; "dc:" has one empty part
    // and fails as a bad number.
    auto numbers = [&](size_t least, size_t most, std::vector<double>& values, const char* usage) {
        std::vector<std::string_view> parts = colon == std::string_view::npos ? std::vector<std::string_view>{} : split(rest, ':');
        if (parts.size() < least || parts.size() > most) return fail(std::string("expected ") + usage);
        for (auto p : parts) {
            double v = 0;
            if (!parseNumber(p, v)) return fail("bad number '" + std::string(p) + "'");
            values.push_back(v);
        }
        return true;
    };

    if (kind == "gen") {
        // "gen:" is rejected too, because any colon is present.
        if (colon != std::string_view::npos) return fail("'gen' takes no values");
        s.kind = SourceKind::generator;
    } else if (kind == "sine" || kind == "square" || kind == "triangle") {
        s.kind = kind == "sine" ? SourceKind::sine : kind == "square" ? SourceKind::square : SourceKind::triangle;
        std::string_view values = rest;
        if (s.kind != SourceKind::sine) {
            // Only square and triangle look for a duty suffix; on a sine, ":duty=50" stays among
            // the values and fails as a bad number.
            size_t duty = rest.rfind(":duty=");
            if (duty != std::string_view::npos) {
                if (!parseNumber(rest.substr(duty + 6), s.dutyPercent) || s.dutyPercent < 1 || s.dutyPercent > 99)
                    return fail("bad duty (1..99 percent)");
                values = rest.substr(0, duty);
            }
        }
        std::string usage = std::string(kind) + ":FREQ:AMP[:OFFSET]" + (s.kind == SourceKind::sine ? "" : "[:duty=PERCENT]");
        std::vector<std::string_view> parts = colon == std::string_view::npos ? std::vector<std::string_view>{} : split(values, ':');
        // An omitted offset leaves v[2] at 0. "square:1000:2:0.5:duty=25" gives 1 kHz, amplitude
        // 2, offset 0.5 and duty 25.
        if (parts.size() < 2 || parts.size() > 3) return fail("expected " + usage);
        double v[3] = {0, 0, 0};
        for (size_t i = 0; i < parts.size(); ++i)
            if (!parseNumber(parts[i], v[i])) return fail("bad number '" + std::string(parts[i]) + "'");
        // A frequency above 0 also keeps 1 / frequency in sourcePeriod finite.
        if (v[0] <= 0 || v[0] > kMaxFrequencyHz) return fail("frequency must be above 0 and at most 50 MHz");
        if (v[1] < 0) return fail("amplitude must be 0 or more");
        s.frequencyHz = v[0];
        s.amplitude = v[1];
        s.offset = v[2];
    } else if (kind == "noise") {
        std::vector<double> v;
        if (!numbers(1, 2, v, "noise:AMP[:OFFSET]")) return false;
        if (v[0] < 0) return fail("amplitude must be 0 or more");
        s.kind = SourceKind::noise;
        s.amplitude = v[0];
        s.offset = v.size() > 1 ? v[1] : 0;
    } else if (kind == "dc") {
        std::vector<double> v;
        if (!numbers(1, 1, v, "dc:VOLTS")) return false;
        s.kind = SourceKind::dc;
        s.offset = v[0];
    } else if (kind == "wav") {
        if (rest.empty()) return fail("expected wav:PATH[:AMP]");
        std::string_view path = rest;
        s.amplitude = 1.0;
        // A last field that parses as a number is the amplitude; otherwise the whole rest is the
        // path. So "wav:dir:x.wav:0.5" gives path "dir:x.wav" and amplitude 0.5.
        size_t last = rest.rfind(':');
        double amp = 0;
        if (last != std::string_view::npos && parseNumber(rest.substr(last + 1), amp)) {
            if (amp < 0) return fail("amplitude must be 0 or more");
            s.amplitude = amp;
            path = rest.substr(0, last);
        }
        // Held by shared_ptr, so copies of the Source share one set of decoded samples.
        auto wav = std::make_shared<WavData>();
        std::string why;
        if (!readSoundFile(std::string(path), *wav, why)) return fail(why);
        s.kind = SourceKind::wav;
        s.wav = std::move(wav);
    } else if (kind == "ohm") {
        std::vector<double> v;
        if (!numbers(1, 1, v, "ohm:OHMS")) return false;
        if (v[0] < 0) return fail("resistance must be 0 or more");
        s.kind = SourceKind::resistor;
        s.ohms = v[0];
    } else if (kind == "amp") {
        std::vector<double> v;
        if (!numbers(1, 1, v, "amp:AMPERES")) return false;
        s.kind = SourceKind::current;
        s.amperes = v[0];
    } else {
        return fail("unknown source '" + std::string(kind) + "' (gen, sine, square, triangle, noise, dc, wav, ohm, amp)");
    }
    // Resistor and current sources cannot take added noise.
    if (s.noise > 0 && (s.kind == SourceKind::resistor || s.kind == SourceKind::current))
        return fail("added noise applies to voltage sources only");
    source = std::move(s);
    return true;
}

// Mean over a period. A square is at offset + amplitude for the duty share and offset - amplitude
// for the rest, so duty 25 % gives offset - amplitude / 2. A triangle rises and falls linearly
// between the same bounds, so its mean is the offset whatever the duty.
double sourceMean(const Source& s)
{
    switch (s.kind) {
    case SourceKind::sine:
    case SourceKind::noise:
    case SourceKind::dc: return s.offset;
    case SourceKind::square: return s.offset + s.amplitude * (2 * s.dutyPercent / 100 - 1);
    case SourceKind::triangle: return s.offset;
    case SourceKind::wav: return s.offset + (s.wav ? s.amplitude * s.wav->mean : 0);
    case SourceKind::generator:
    case SourceKind::resistor:
    case SourceKind::current: return 0;
    }
    return 0;
}

double sourcePeriod(const Source& s)
{
    switch (s.kind) {
    case SourceKind::sine:
    case SourceKind::square:
    case SourceKind::triangle: return 1.0 / s.frequencyHz;
    // A WAV file loops, so its period is samples over rate: 48000 samples at 48000 Hz is 1 s.
    case SourceKind::wav: return s.wav && s.wav->rateHz > 0 ? static_cast<double>(s.wav->samples.size()) / s.wav->rateHz : 0;
    case SourceKind::generator:
    case SourceKind::noise:
    case SourceKind::dc:
    case SourceKind::resistor:
    case SourceKind::current: return 0;
    }
    return 0;
}

// For an AC-coupled sine, f equal to the corner gives gain 1/√2 and a lead of atan(1) / 2π, an
// eighth of a period. The offset is dropped there because swing_ alone is used.
SourceSignal::SourceSignal(const Source& s, bool acCoupled)
    : source_(s), acCoupled_(acCoupled), duty_(s.dutyPercent / 100), swing_(s.amplitude), mean_(sourceMean(s))
{
    if (s.kind == SourceKind::sine && acCoupled) {
        // Steady state of the coupling high-pass: gain f / sqrt(f^2 + fc^2), phase lead atan(fc / f).
        double gain = s.frequencyHz / std::hypot(s.frequencyHz, kAcCornerHz);
        lead_ = std::atan(kAcCornerHz / s.frequencyHz) / (2 * std::numbers::pi);
        swing_ = s.amplitude * gain;
    }
}

// t is in seconds. An AC-coupled sine is already centred; every other kind loses its mean as a
// plain level shift, with its shape unchanged. Added noise, from stream 2, comes after the
// coupling.
double SourceSignal::volts(double t) const
{
    const Source& s = source_;
    double v = 0;
    switch (s.kind) {
    case SourceKind::sine:
        if (acCoupled_) v = swing_ * shapeAt(s.kind, fraction(s.frequencyHz * t + lead_), duty_);
        else v = s.offset + s.amplitude * shapeAt(s.kind, fraction(s.frequencyHz * t), duty_);
        break;
    case SourceKind::square:
    case SourceKind::triangle: v = s.offset + s.amplitude * shapeAt(s.kind, fraction(s.frequencyHz * t), duty_); break;
    case SourceKind::noise: v = s.offset + s.amplitude * noiseAt(t, 1); break;
    case SourceKind::dc: v = s.offset; break;
    case SourceKind::wav: v = s.offset + (s.wav ? s.amplitude * wavAt(*s.wav, t) : 0); break;
    // These return 0 before the coupling and noise steps.
    case SourceKind::generator:
    case SourceKind::resistor:
    case SourceKind::current: return 0;
    }
    if (acCoupled_ && s.kind != SourceKind::sine) v -= mean_;
    if (s.noise > 0) v += s.noise * noiseAt(t, 2);
    return v;
}

// Counts the sample periods from t on during which the value stays within `within` volts of its
// value at t, so the caller can skip them. 0 means none are skipped; kSteadyForever means the
// value never moves. Added noise always gives 0.
int64_t SourceSignal::steadySamples(double t, double periodS, double within) const
{
    const Source& s = source_;
    if (s.noise > 0) return 0;
    // Rounding of the sample times and of the phase, in periods (or, for a WAV file, in its samples), with a
    // wide margin: a value computed at a skipped sample may differ from the ideal waveform by this much.
    constexpr double kUlp = 0x1p-52;
    // The phase count at t, plus 2: the size of the floating-point rounding grows with it.
    const double cycles = std::fabs(s.frequencyHz * t) + 2;
    const double phaseError = 64 * kUlp * cycles;
    const double valueError = 1e-9 * (std::fabs(s.amplitude) + std::fabs(s.offset) + 1);
    // Samples while a value changing at most `perSecond` volts a second stays within `within`.
    auto lipschitz = [&](double perSecond, double error) -> int64_t {
        const double room = within - error - valueError;
        if (room <= 0) return 0;
        if (perSecond <= 0) return kSteadyForever;
        return static_cast<int64_t>(std::min(std::floor(room / (perSecond * periodS)), 1e15));
    };
    switch (s.kind) {
    case SourceKind::dc:
    case SourceKind::generator:
    case SourceKind::resistor:
    case SourceKind::current: return kSteadyForever;
    // Zero-amplitude noise is a constant offset.
    case SourceKind::noise: return s.amplitude == 0 ? kSteadyForever : 0;
    case SourceKind::sine: {
        const double perPeriod = 2 * std::numbers::pi * std::fabs(swing_);
        return lipschitz(perPeriod * s.frequencyHz, perPeriod * phaseError);
    }
    case SourceKind::triangle: {
        // The steeper ramp covers 2 * amplitude in min(duty, 1 - duty) of a period: amplitude 1 at
        // duty 0.25 gives 8 V per period.
        const double perPeriod = 2 * std::fabs(s.amplitude) / std::min(duty_, 1 - duty_);
        return lipschitz(perPeriod * s.frequencyHz, perPeriod * phaseError);
    }
    case SourceKind::wav: {
        if (!s.wav || s.wav->samples.empty() || s.wav->rateHz <= 0) return kSteadyForever;
        if (s.wav->maxStep < 0) return 0;
        const double perSample = std::fabs(s.amplitude) * s.wav->maxStep;
        const double positionError =
            64 * kUlp * (std::fabs(t * s.wav->rateHz) + static_cast<double>(s.wav->samples.size()) + 2);
        return lipschitz(perSample * s.wav->rateHz, perSample * positionError);
    }
    case SourceKind::square: {
        // If the whole swing, 2 * amplitude, fits inside `within`, no edge can take a sample out
        // of it.
        if (2 * std::fabs(s.amplitude) < within - valueError) return kSteadyForever;
        // Level until the next edge; a sample within the rounding of an edge is never skipped past.
        const double p = fraction(s.frequencyHz * t);
        // The edges around phase p: 0 and duty in the high part, duty and 1 in the low part.
        const double previous = p < duty_ ? 0 : duty_, next = p < duty_ ? duty_ : 1;
        if (p - previous < 2 * phaseError || next - p < 2 * phaseError) return 0;
        const double perSample = s.frequencyHz * periodS;
        // At 1 kHz with a 1 µs period, perSample is 0.001. p = 0.1 with duty 0.5 gives floor(just
        // under 0.4 / 0.001), that is 399, less the margin of 2: 397.
        const double samples = std::floor((next - p - 2 * phaseError) / perSample) - 2;
        return samples > 0 ? static_cast<int64_t>(std::min(samples, 1e15)) : 0;
    }
    }
    return 0;
}

// Builds a SourceSignal on each call, so the coupling set-up is redone every time; keep a
// SourceSignal to take many values.
double sourceVolts(const Source& s, double t, bool acCoupled) { return SourceSignal(s, acCoupled).volts(t); }

} // namespace sim
