// What is wired to each input of the KV520: the generator, a signal function, a WAV file, a resistor, a current.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class SourceKind {
    generator, // the instrument's own generator output
    sine,
    square,
    triangle,
    noise,     // uniform noise between offset - amplitude and offset + amplitude
    dc,
    wav,       // a WAV file played in a loop
    resistor,  // a resistor on the ohm input (channel 2); reads 0 V elsewhere
    current,   // a current into the ampere input (channel 2); reads 0 V elsewhere
};

// A WAV file's samples, mixed to mono and scaled to -1..1, with its rate.
struct WavData {
    double rateHz = 0;
    std::vector<float> samples;
    double mean = 0; // average of samples, for AC coupling
    // Largest difference of neighbouring samples, the last and the first included (the loop's seam); below 0
    // when not known, and then nothing is assumed about how fast the sound changes.
    double maxStep = -1;
};

// One input source. Times are seconds of the platform clock, so a source is continuous from one acquisition
// to the next.
struct Source {
    SourceKind kind = SourceKind::dc;
    double frequencyHz = 0;
    double amplitude = 0;  // peak volts (wav: volts at full scale)
    double offset = 0;     // volts added to the waveform
    double dutyPercent = 50; // square: share of the period spent high; triangle: share spent rising
    double noise = 0;      // peak volts of uniform noise added to a voltage source
    double ohms = 0;       // resistor
    double amperes = 0;    // current
    std::shared_ptr<const WavData> wav;
    std::string text;      // the description it was parsed from
};

// The source description a host passes per channel (command-line options --ch1 and --ch2):
//   gen                              the generator output
//   sine:FREQ:AMP[:OFFSET]           FREQ in Hz, AMP peak volts, OFFSET volts (default 0)
//   square:FREQ:AMP[:OFFSET][:duty=PERCENT]    duty cycle 1..99 % (default 50)
//   triangle:FREQ:AMP[:OFFSET][:duty=PERCENT]  share of the period spent rising (default 50)
//   noise:AMP[:OFFSET]               uniform noise within OFFSET +- AMP
//   dc:VOLTS
//   wav:PATH[:AMP]                   a sound file played in a loop, mixed to mono; AMP is the volts of digital
//                                    full scale (default 1). loadWav reads PCM WAV (8-bit unsigned or 16-bit,
//                                    mono or stereo); a host may pass a reader of more kinds.
//   ohm:OHMS                         a resistor on channel 2's ohm input (0 or more)
//   amp:AMPERES                      a current into channel 2's ampere input
// Any voltage source may end in +noise=PEAK to add uniform noise of that peak value, e.g. sine:1000:1+noise=0.01.
// Numbers are decimal with an optional exponent (1e3). Frequencies must be above 0 and at most 50 MHz,
// amplitudes 0 or more; all values finite.
// Returns true and fills source; on bad text returns false with a one-line message in error, source unchanged.
// A wav path is opened here, so a missing or unreadable file is reported at once.
// How a sound file becomes samples: loadWav below, or a host's reader of more kinds of sound file.
using SoundFileReader = bool (*)(const std::string& path, WavData& data, std::string& error);
bool parseSource(std::string_view text, Source& source, std::string& error);
bool parseSource(std::string_view text, Source& source, std::string& error, SoundFileReader readSoundFile);
// The forms above in one line, for a host's usage text.
inline constexpr const char* kSourceSyntax =
    "gen | sine:FREQ:AMP[:OFFSET] | square:FREQ:AMP[:OFFSET][:duty=PCT] | triangle:FREQ:AMP[:OFFSET][:duty=PCT] | "
    "noise:AMP[:OFFSET] | dc:VOLTS | wav:PATH[:AMP] | ohm:OHMS | amp:AMPERES, voltage sources optionally +noise=PEAK";

// Reads a WAV file; false with a message when it is not a PCM WAV of the supported kinds.
bool loadWav(const std::string& path, WavData& data, std::string& error);
// Whether path is a file a sound file reader may open: a regular file or none (the reader says it is
// missing). Else false with why in error.
bool isSoundFileKind(const std::string& path, std::string& error);
// Decodes WAV bytes already in memory (what loadWav does after reading the file).
bool decodeWav(const std::vector<uint8_t>& bytes, WavData& data, std::string& error);
// Fills in what follows from the samples (mean and largest step) once a reader has set them and the rate.
void completeWavData(WavData& data);

// The source's voltage at time t. With acCoupled, what passes the input's coupling capacitor in the steady
// state: the mean is removed and a sine below a few hertz is attenuated and advanced as by a first-order
// high-pass. Not for generator sources (the model evaluates those itself).
double sourceVolts(const Source& source, double t, bool acCoupled);
// A source prepared for sampling: what stays fixed while it is sampled (the coupling's gain and phase lead,
// the mean that AC coupling removes) is computed once. volts gives exactly what sourceVolts gives.
class SourceSignal {
public:
    SourceSignal() = default;
    SourceSignal(const Source& source, bool acCoupled);
    double volts(double t) const;
    // How many samples, periodS apart, after the one at t are certain to read within less than `within` volts
    // of the value at t (rounding of the time and phase arithmetic allowed for). 0 when the value may move by
    // that much at once (noise, an edge close ahead); kSteadyForever when it never does.
    int64_t steadySamples(double t, double periodS, double within) const;

private:
    Source source_;
    bool acCoupled_ = false;
    double duty_ = 0.5;
    double swing_ = 0;   // the peak of the periodic part after coupling
    double lead_ = 0;    // phase lead of an AC-coupled sine, in periods
    double mean_ = 0;    // removed when AC-coupled
};
inline constexpr int64_t kSteadyForever = int64_t(1) << 60;

// The long-term mean of a voltage source (0 for resistor and current).
double sourceMean(const Source& source);
// The repetition period of a source in seconds, 0 when it has none (dc, noise).
double sourcePeriod(const Source& source);

// Corner of the AC coupling high-pass.
inline constexpr double kAcCornerHz = 3.0;

// Uniform noise in -1..1 that depends only on the time (to 0.1 ns) and a stream number.
double noiseAt(double t, uint32_t stream);

} // namespace sim
