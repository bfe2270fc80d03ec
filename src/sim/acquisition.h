// The acquisition engine: runs, trigger comparators, post-trigger count and the positioning run, computed
// lazily from the signal functions whenever the program looks.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sim/front_end.h"
#include "sim/sample_memory.h"
#include "sim/time_base.h"

namespace sim {

// How a record lines up, seen from the instrument:
// - Arming (36: 7Eh then 20h) clears the address counter and the wrap flag; 61 := AEh starts writing sample n
//   of the run at address n mod 65536, taken at arm time + n sample periods.
// - The trigger sample T is the first sample that meets the comparator (or, forced, the next sample after
//   the write of 3 into register 41; automatic and free runs: sample 0). The run stops when the counter reaches
//   T + post-trigger count + latency (triggerLatency); the wrap flag tells whether it passed 65535.
// - Read preparation (36: 86 then 2) and positioning preparation (86 then 0) load the counter with FFFFh. A
//   positioning run (61: A1h, A3h) counts without writing until the counter is one past the post-trigger
//   register. Every read clock advances the counter and then shows the sample at the new address.
// So the reads the program's alignment table issues leave the counter at start + span, and position 0 of the
// record it builds holds sample T.

// Registers of the trigger logic.
namespace triggerReg {
inline constexpr int mode = 41;          // 3: trigger at once (written during a run: forced; held at the start: automatic)
inline constexpr int source = 42;        // 1 channel 1 comparators, 2 channel 2 comparators, 4 precise trigger, 0 none
inline constexpr int rearm1 = 43;        // source 1: the level the byte must pass before the comparator is armed
inline constexpr int level1 = 44;        // source 1: trigger level byte
inline constexpr int enable1 = 48;       // source 1: bit 0 rising, bit 1 falling
inline constexpr int rearm2 = 54;
inline constexpr int level2 = 55;
inline constexpr int precise = 56;       // precise trigger: bit 0 rising, bit 1 falling
inline constexpr int enable2 = 57;
inline constexpr int postLow = 58;       // post-trigger count, low and high byte
inline constexpr int postHigh = 59;
} // namespace triggerReg
inline constexpr uint8_t kTriggerAtOnce = 3;

enum class TriggerSource { none, channel1, channel2, precise };

// The trigger set-up taken when a run starts.
struct TriggerSetup {
    TriggerSource source = TriggerSource::none;
    bool automatic = false; // register 41 held 3: the run triggers as it starts
    // Byte comparators of sources 1 and 2 on the converted samples (natural polarity: 128 is the centre).
    // Rising: armed once a byte lies below the level and at or below the re-arm byte, fires at the first
    // byte at or above the level. Falling: the mirror image.
    uint8_t level[2] = {0, 0};
    uint8_t rearm[2] = {0, 0};
    bool rising[2] = {false, false};
    bool falling[2] = {false, false};
    // Precise trigger: an analogue comparator on channel 1 against the 12-bit converter's two outputs, which
    // count downwards in volts from 2047. Rising fires at the higher threshold once below the lower, falling
    // the mirror image (a window comparator with hysteresis).
    bool preciseConnected = false; // the converter's mode bits select an input divider
    double preciseHigh = 0;        // volts
    double preciseLow = 0;
    bool preciseRising = false;
    bool preciseFalling = false;
};

// Decodes the trigger registers and the trigger-level converter.
TriggerSetup decodeTrigger(const std::array<uint8_t, 64>& registers, const ConverterValues& converters);

// Full-scale volts of the precise trigger's converter for its mode bits (8: 0.8 V, 4: 8 V, 2: 80 V), 0 when
// none is selected.
double preciseFullScale(uint8_t modeBits);

// Samples from the trigger sample to where the post-trigger count starts: the run ends with the address
// counter at trigger + post-trigger count + this. The byte comparators see a sample after the converter's
// pipeline (5 samples at fast rates); the analogue precise comparator runs ahead of it (-2); on the slow
// path and without a source the logic takes 3.
int triggerLatency(TriggerSource source, bool slow);

// A run computes only what can be seen while it runs: the trigger channel's samples as far as the trigger
// search needs them (skipping stretches where the comparators cannot change state), the address counter and
// the state. The samples a run wrote into the memories are computed when a read clock shows them, from the
// inputs in force when they were taken, so what is read is what an instrument filling its memories sample by
// sample would show.
class Acquisition {
public:
    Acquisition() = default;
    // The read path keeps pointers into the runs it reads.
    Acquisition(const Acquisition&) = delete;
    Acquisition& operator=(const Acquisition&) = delete;

    // 61 := AEh: a recording run starts at nowUs, writing both memories from address 0. Comparator triggers are
    // taken only once as many samples as the post-trigger count have been written, so a record centred on the
    // trigger is complete; a forced or automatic trigger, or a run without source, triggers at once.
    // searchPeriodS is the trigger signal's period (0: none), bounding how far an untriggered run is searched.
    void startRecording(const FrontEnd& frontEnd, const SampleClock& clock, const TriggerSetup& trigger,
                        uint32_t postCount, uint64_t nowUs, double searchPeriodS, SampleMemory& memory);
    // 61 := A3h: the positioning run counts the sample clock from where the preparation left the counter
    // (FFFFh) without writing, and stops one past the post-trigger count.
    void startPositioning(const SampleClock& clock, uint32_t postCount, uint64_t nowUs, SampleMemory& memory);
    // Brings the counter, the trigger search and the state up to nowUs.
    void advance(uint64_t nowUs, SampleMemory& memory);
    // 41 := 3 during a run: the next sample becomes the trigger sample.
    void force(uint64_t nowUs, SampleMemory& memory);
    // 61 := 1 or a new set-up: the run ends where it is.
    void stop(uint64_t nowUs, SampleMemory& memory);
    // What the channels see has changed (a source rewired, the generator or its converter words): samples
    // not yet taken at the last advance see the new inputs. The paths stay those of the run's start.
    void inputsChanged(const ChannelInput (&inputs)[2]);
    // Before a read clock shows address `address` of converter k's memory: puts the sample a run wrote there.
    // Called at every read clock of a bulk read.
    void fetch(SampleMemory& memory, int converter, uint16_t address);
    // Writes every sample the runs have written into the memories, so that they can be looked at or changed
    // as a whole.
    void settle(SampleMemory& memory);

    // As of the last advance: the first time (microseconds) at which the busy or wrapped bit of the status
    // register may read otherwise than now, were nothing written meanwhile; the largest value when never.
    // finishes: the busy bit clears when the run ends (an instrument that never finishes keeps it set).
    uint64_t statusSteadyUntilUs(const SampleMemory& memory, bool finishes) const;

    bool running() const { return active_; }
    bool recording() const { return active_ && kind_ == Kind::recording; }
    // Of the last recording run: the sample index that triggered (-1 until it has), where it ends.
    int64_t triggerIndex() const { return trigger_; }
    int64_t endIndex() const { return end_; }
    // The run's inputs as last set (at the start or by inputsChanged), its start and the trigger set-up.
    const FrontEnd& frontEnd() const { return frontEnd_; }
    uint64_t startUs() const { return startUs_; }
    const TriggerSetup& triggerSetup() const { return setup_; }

private:
    enum class Kind { recording, positioning };
    // Inputs from sample `from` of a run on.
    struct Stretch {
        int64_t from;
        FrontEnd frontEnd;
    };
    // A recording run's samples [lo, hi) not yet in the memories.
    struct Written {
        uint64_t startUs;
        SampleClock clock;
        int64_t lo = 0, hi = 0;
        std::vector<Stretch> stretches;
    };
    // What converter k's sample n of a run is made of while one stretch's inputs hold; sample gives the byte.
    struct SampleSource {
        double startS = 0;  // the run's start
        double periodS = 0; // its sample period
        bool early = false; // interleaved, this converter samples half a period before the other one
        int role = 0;
        const ChannelPath* path = nullptr;
        const ChannelInput* input = nullptr;
        SampleSource() = default;
        SampleSource(const Written& run, const FrontEnd& frontEnd, int converter);
        uint8_t sample(int64_t n) const
        {
            const double t = startS + static_cast<double>(n) * periodS;
            const double when = early ? t - periodS / 2 : t;
            return convertCounts(pathCounts(*path, input->value(when), role));
        }
    };
    // What the last search of a read found for a converter: samples [from, to) of the latest run that wrote
    // any come from one source, so the reads that follow it through the memory need no search.
    struct Reader {
        int64_t from = 0, to = 0; // none while empty
        int64_t last = 0;         // the run's last sample
        SampleSource source;
        // When the source is the generator, a sample is the byte of the memory point under the phase: each
        // point's byte once worked out (below 0 before), and the whole periods of the phase last seen, which
        // the next samples of a read mostly share.
        const Generator* generator = nullptr;
        double wholePeriods = 0;
        std::array<int16_t, kWaveformPoints> pointBytes;
        // Samples [readyFrom, readyTo) are in the memory already. A read that goes on where the last one
        // ended takes a block twice as long as that one's (up to kLongestBlock) in one go, so that a bulk
        // read computes its samples in blocks while a read of a sample or two computes no more.
        static constexpr int64_t kLongestBlock = 64;
        int64_t readyFrom = 0, readyTo = 0;
        int64_t block = 1;
        uint8_t sample(int64_t n);
        // source.sample out of line, so that a read that finds its byte in the table stays short.
        uint8_t evaluate(int64_t n) const;
    };
    void fetchSearching(SampleMemory& memory, int converter, uint16_t address);
    // Puts the reader's samples [n, end) at address and on.
    void fetchBlock(SampleMemory& memory, int converter, uint16_t address, int64_t n, int64_t end);
    // The runs have changed: the next read searches.
    void forgetReaders()
    {
        for (Reader& r : readers_) r.from = r.to = 0;
    }
    int64_t samplesBy(uint64_t nowUs) const;
    // The first microsecond at which samplesBy reaches count; the largest value when it never does.
    uint64_t firstUsWithSamples(int64_t count) const;
    // Evaluates the trigger at sample n; returns how many samples from n on leave the comparators as they are
    // now (1 after a change or a trigger).
    int64_t searchTrigger(int64_t n);
    int64_t steadyAfter(int converter, double when, double counts, const std::array<double, 2>& cuts) const;
    void triggerAt(int64_t n);
    void dropHidden(SampleMemory& memory);

    bool active_ = false;
    Kind kind_ = Kind::recording;
    FrontEnd frontEnd_;
    SampleClock clock_;
    TriggerSetup setup_;
    uint64_t startUs_ = 0;
    int64_t next_ = 0;         // samples taken so far
    int64_t trigger_ = -1;
    int64_t end_ = -1;
    int64_t holdoff_ = 0;
    int64_t searchEnd_ = 0;
    uint32_t postCount_ = 0;
    bool armedRising_[3] = {false, false, false}; // comparators 1, 2 and the precise one
    bool armedFalling_[3] = {false, false, false};

    // Runs whose samples are not all in the memories yet, oldest first; the last is the present run's. An
    // address shows the latest of them that wrote it, else what the memory holds.
    std::vector<Written> written_;
    std::array<Reader, 2> readers_{};
};

inline uint8_t Acquisition::Reader::sample(int64_t n)
{
    if (!generator) return evaluate(n);
    const double t = source.startS + static_cast<double>(n) * source.periodS;
    const double phase = generator->phaseAt(source.early ? t - source.periodS / 2 : t);
    if (!(phase >= wholePeriods && phase < wholePeriods + 1)) wholePeriods = std::floor(phase);
    int16_t& byte = pointBytes[static_cast<size_t>(Generator::pointOf(phase, wholePeriods))];
    if (byte < 0) byte = evaluate(n);
    return static_cast<uint8_t>(byte);
}

inline void Acquisition::fetch(SampleMemory& memory, int k, uint16_t address)
{
    Reader& r = readers_[k];
    // The last sample the reader's run wrote at this address.
    const int64_t n = r.last - ((r.last - address) & (kSampleMemorySize - 1));
    if (n < r.from || n >= r.to) return fetchSearching(memory, k, address);
    if (n >= r.readyFrom && n < r.readyTo) return;
    r.block = n == r.readyTo ? std::min(2 * r.block, Reader::kLongestBlock) : 1;
    fetchBlock(memory, k, address, n, std::min(n + r.block, r.to));
}

} // namespace sim
