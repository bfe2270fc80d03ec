// The cable end of the KV520: strobe decoding, the register file and the nibble read path.
#include "sim/kv520.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/clock.h"

namespace sim {

namespace {

// The registers a write-only sequence may look at besides the ones it writes: the chain registers, whose
// lines are decoded together, and the ones that choose what the read path shows.
constexpr uint64_t kRegistersLookedAt = 1ull << reg::chainSelect | 1ull << reg::chainData | 1ull << reg::shiftChain |
                                        1ull << reg::readSelect | 1ull << reg::acquisition;

bool sameRegisters(const std::array<uint8_t, kRegisterCount>& a, const std::array<uint8_t, kRegisterCount>& b, uint64_t mask)
{
    for (int i = 0; i < kRegisterCount; ++i)
        if ((mask >> i & 1) && a[size_t(i)] != b[size_t(i)]) return false;
    return true;
}

SerialMemoryImage imageFor(const Kv520Options& options, const CalibrationWords& words)
{
    SerialMemoryImage image{};
    switch (options.memory) {
    case MemoryContent::calibrated: image = serialiseCalibration(words); break;
    case MemoryContent::withoutPresence:
        image = serialiseCalibration(words);
        image[memoryMap::presence] = 0x55;
        break;
    case MemoryContent::blank: image.fill(0xFF); break;
    case MemoryContent::corrupt: image = corruptImage(options.corruptSeed); break;
    }
    return image;
}

} // namespace

Source Kv520Options::defaultSource(int channel)
{
    Source s;
    s.kind = channel == 0 ? SourceKind::generator : SourceKind::dc;
    s.text = channel == 0 ? "gen" : "dc:0";
    return s;
}

Kv520::Kv520(const pc::Clock& clock, const Kv520Options& options)
    : clock_(clock),
      options_(options),
      calibration_(unitCalibration(options.serialNumber, options.identification)),
      memory_(imageFor(options_, calibration_)),
      samples_(powerUpSampleMemory())
{
    if (options_.strobeHoldWrites < 1) options_.strobeHoldWrites = 1;
}

bool Kv520::strobeEnds(Strobe& strobe, bool asserted, uint32_t writes)
{
    bool ended = false;
    if (asserted) {
        strobe.heldWrites += int(writes);
    } else if (strobe.asserted) {
        ended = strobe.heldWrites >= options_.strobeHoldWrites;
        if (!ended) {
            ++lostStrobes_;
            ++stateChanges;
        }
        strobe.heldWrites = 0;
    }
    strobe.asserted = asserted;
    return ended;
}

void Kv520::lines(uint8_t levels, uint32_t writes)
{
    // Both strobes take the data lines when they end, so the value is whatever the lines settled to while
    // the strobe was held, however often the program repeated its writes.
    if (strobeEnds(addressStrobe_, !(levels & kAddressStrobeLine), writes)) {
        const uint8_t address = data_ & (kRegisterCount - 1);
        if (address != address_) ++stateChanges;
        address_ = address;
    }
    if (strobeEnds(dataStrobe_, !(levels & kDataStrobeLine), writes)) writeRegister(address_, data_);
}

void Kv520::controlLines(uint8_t levels) { lines(levels, 1); }

void Kv520::controlLinesRun(uint8_t levels, uint32_t writes) { lines(levels, writes); }

void Kv520::dataLines(uint8_t levels)
{
    bool clockFalls = (data_ & kReadClockLine) && !(levels & kReadClockLine);
    data_ = levels;
    if (clockFalls && bulkRead()) {
        actedInTime_ = true;
        const int channel = registers_[reg::readSelect] & 1 ? 0 : 1;
        acquisition_.fetch(samples_, channel, static_cast<uint16_t>(samples_.address + 1));
        clockSampleRead(samples_, channel);
        ++stateChanges;
    }
}

// Only the first write of a run can change a line.
void Kv520::dataLinesRun(uint8_t levels, uint32_t /*writes*/) { dataLines(levels); }

bool Kv520::startsFrom(const Replay& r) const
{
    const Decoding& d = r.before;
    return data_ == d.data && address_ == d.address && addressStrobe_ == d.addressStrobe &&
           dataStrobe_ == d.dataStrobe && sameRegisters(registers_, r.registersBefore, r.registerMask) &&
           chains_.sameExceptLoadCounts(d.chains) && memory_ == d.memory;
}

void Kv520::replay(const Replay& r)
{
    const Decoding& d = r.after;
    data_ = d.data;
    address_ = d.address;
    addressStrobe_ = d.addressStrobe;
    dataStrobe_ = d.dataStrobe;
    const ConverterChains now = chains_;
    chains_ = d.chains;
    chains_.addLoadCounts(r.before.chains, now);
    memory_ = d.memory;
    for (int i = 0; i < kRegisterCount; ++i)
        if (r.registerMask >> i & 1) registers_[size_t(i)] = r.registersAfter[size_t(i)];
    stateChanges += r.stateChanges;
    lostStrobes_ += r.lostStrobes;
}

const Kv520::Replay* Kv520::replayFor(std::span<const pc::PortStep> steps, uint32_t times) const
{
    static_assert(std::has_unique_object_representations_v<pc::PortStep>);
    for (const Replay& r : replays_)
        if (r.times == times && r.steps.size() == steps.size() &&
            std::memcmp(r.steps.data(), steps.data(), steps.size() * sizeof(pc::PortStep)) == 0 && startsFrom(r))
            return &r;
    return nullptr;
}

pc::SequenceMade Kv520::makeSequence(std::span<const pc::PortStep> steps, uint32_t times, pc::VirtualClock& clock,
                                     uint64_t deadlineNs, std::span<uint8_t> reads)
{
    // Each access is charged before it is made; a run's writes act at its first access, its read at its last.
    // The time and the tallies are counted in locals; the time is stored into the clock for the blocks that
    // look at it.
    const uint64_t stepNs = clock.portAccessNs();
    const uint64_t runNs = uint64_t(times - 1) * stepNs;
    const uint64_t lastStartNs = deadlineNs > runNs ? deadlineNs - runNs : 0; // a step must start before this
    uint64_t now = clock.nowNs();

    // The program sends the same chains over and over: a long sequence that fits before the deadline is
    // replayed when it was made from this very state before.
    const uint64_t stepsNs = uint64_t(times) * stepNs;
    const bool replayable = steps.size() >= kShortestReplay && now + (steps.size() - 1) * stepsNs < lastStartNs &&
                            !acquisition_.recording();
    if (replayable) {
        if (const Replay* r = replayFor(steps, times)) {
            replay(*r);
            clock.moveToNs(now + steps.size() * stepsNs);
            return {steps.size(), 0, r->data, r->control};
        }
        // What the sequence starts from, to be remembered with where it ends; the counters as they stand.
        Replay& r = candidate_;
        r.steps.assign(steps.begin(), steps.end());
        r.times = times;
        r.before = decoding();
        r.registersBefore = registers_;
        r.stateChanges = stateChanges;
        r.lostStrobes = lostStrobes_;
        actedInTime_ = false;
        registersWritten_ = 0;
    }

    uint8_t* const read = reads.data();
    const size_t room = reads.size();
    size_t made = 0, readsMade = 0;
    int data = -1, control = -1;
    // The bulk read: data writes clock the samples out and status reads take their nibbles. Neither looks at
    // the clock, which is stored once when the stretch ends (at a control write, say).
    if (times == 1 && bulkRead() && !statusWatched) {
        for (; made < steps.size() && now < lastStartNs; ++made) {
            const pc::PortStep s = steps[made];
            if (s.isIn) {
                if (s.reg != pc::ParallelRegister::status || readsMade == room) break;
                read[readsMade++] = pc::statusRegister(statusLines());
            } else if (s.reg == pc::ParallelRegister::data) {
                dataLines(s.value);
                data = s.value;
            } else {
                break;
            }
            now += stepNs;
        }
        clock.moveToNs(now);
    }
    for (const pc::PortStep& s : steps.subspan(made)) {
        if (now >= lastStartNs) break;
        if (s.isIn) {
            if (s.reg != pc::ParallelRegister::status || statusWatched || readsMade == room) break;
            now += runNs + stepNs;
            clock.moveToNs(now);
            read[readsMade++] = pc::statusRegister(statusLines());
        } else if (s.reg == pc::ParallelRegister::data) {
            now += stepNs;
            clock.moveToNs(now);
            dataLines(s.value);
            now += runNs;
            data = s.value;
        } else if (s.reg == pc::ParallelRegister::control) {
            now += stepNs;
            clock.moveToNs(now);
            lines(pc::controlLevels(s.value), times);
            now += runNs;
            control = s.value;
        } else {
            break;
        }
        ++made;
    }
    clock.moveToNs(now);

    if (replayable && made == steps.size() && readsMade == 0 && !actedInTime_) {
        Replay& r = candidate_;
        r.after = decoding();
        r.registerMask = registersWritten_ | kRegistersLookedAt;
        r.registersAfter = registers_;
        r.stateChanges = stateChanges - r.stateChanges;
        r.lostStrobes = lostStrobes_ - r.lostStrobes;
        r.data = data;
        r.control = control;
        if (replays_.size() < kReplays) replays_.push_back(r);
        else std::swap(replays_[nextReplay_], r);
        nextReplay_ = (nextReplay_ + 1) % kReplays;
    }
    return {made, readsMade, data, control};
}

uint64_t Kv520::statusSteadyUntilUs()
{
    constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();
    // A program reading the same register over and over waits for a run (or for its own time-out, when the
    // unit never finishes); without a run the reads may be straight-line code, and are not vouched for.
    const bool busy = running() || options_.neverFinishes;
    if (!busy) return 0;
    // The bulk read shows the sample output, which only a read clock moves on.
    if (bulkRead()) return kForever;
    const int selected = registers_[reg::readSelect] & (kRegisterCount - 1);
    if (selected == reg::addressHigh || selected == reg::addressLow) return 0; // counting while the run goes on
    if (selected != reg::status) return kForever; // the register file changes only when written
    return acquisition_.statusSteadyUntilUs(samples_, !options_.neverFinishes);
}

uint8_t Kv520::statusLines()
{
    uint8_t value = bulkRead() ? samples_.output : readableRegister(registers_[reg::readSelect]);
    uint8_t nibble = (data_ & kHighNibbleLine) ? value >> 4 : value & 0x0F;
    // The busy pin is not wired and idles high.
    return static_cast<uint8_t>(0x80 | (nibble << 3));
}

uint8_t Kv520::readableRegister(int address)
{
    address &= kRegisterCount - 1;
    switch (address) {
    case reg::status: {
        bringUpToDate();
        uint8_t status = 0;
        if (acquisition_.running() || options_.neverFinishes) status |= kStatusBusy;
        if (samples_.wrapped) status |= kStatusWrapped;
        if (memory_.dataLine()) status |= kMemoryDataIn;
        return status;
    }
    case reg::addressHigh: bringUpToDate(); return static_cast<uint8_t>(samples_.address >> 8);
    case reg::addressLow: bringUpToDate(); return static_cast<uint8_t>(samples_.address & 0xFF);
    default: return registers_[address];
    }
}

bool Kv520::writeActs(int address, uint8_t value) const
{
    switch (address) {
    case reg::chainSelect:
    case reg::chainData:
    case reg::shiftChain:
    case reg::command:
    case triggerReg::mode:
    case reg::acquisition:
    case reg::generatorControl: return true;
    default: return registers_[address] != value;
    }
}

void Kv520::writeRegister(int address, uint8_t value)
{
    registersWritten_ |= 1ull << address;
    if (writeActs(address, value)) ++stateChanges;
    registers_[address] = value;
    // Most writes clock a chain, which needs no time.
    const auto now = [this] { return clock_.nowUs(); };
    switch (address) {
    case reg::chainSelect:
        chains_.chainLines(registers_[reg::chainSelect], registers_[reg::chainData]);
        inputsMayHaveChanged(false);
        break;
    case reg::chainData:
        chains_.chainLines(registers_[reg::chainSelect], registers_[reg::chainData]);
        memory_.lines(value);
        inputsMayHaveChanged(false);
        break;
    case reg::shiftChain:
        chains_.shiftLines(value);
        inputsMayHaveChanged(false);
        break;
    case reg::command:
        actedInTime_ = true;
        if (value == kCommandLoadDivider)
            divider_ = static_cast<uint16_t>(registers_[reg::preloadLow] | registers_[reg::preloadHigh] << 8);
        if (lastCommand_ == kCommandCounter && (value == kCommandPrepareRead || value == kCommandPreparePosition)) {
            acquisition_.stop(now(), samples_);
            samples_.address = 0xFFFF;
        }
        if (lastCommand_ == kCommandArm && value == kCommandArmEnd) {
            acquisition_.stop(now(), samples_);
            samples_.address = 0;
            samples_.wrapped = false;
        }
        lastCommand_ = value;
        break;
    case triggerReg::mode:
        actedInTime_ = true;
        if (value == kTriggerAtOnce) acquisition_.force(now(), samples_);
        break;
    case reg::acquisition:
        actedInTime_ = true;
        // A run a write started is polled until a write stops it.
        statusWatched = value == kAcquisitionRun || value == kAcquisitionPositionRun;
        switch (value) {
        case kAcquisitionRun: startRecording(); break;
        case kAcquisitionPositionRun:
            acquisition_.stop(now(), samples_);
            acquisition_.startPositioning(sampleClock(),
                                          registers_[triggerReg::postLow] | registers_[triggerReg::postHigh] << 8u,
                                          now(), samples_);
            break;
        case kAcquisitionStop:
        case kAcquisitionSetUp:
        case kAcquisitionPositionSetUp: acquisition_.stop(now(), samples_); break;
        default:
            if (value & kAcquisitionBulkRead) acquisition_.stop(now(), samples_);
            break;
        }
        break;
    case reg::generatorControl:
        actedInTime_ = true;
        generator_.control(registers_, static_cast<double>(now()) * 1e-6);
        generatorSnapshot_.reset();
        inputsMayHaveChanged(false);
        break;
    default: break;
    }
}

SampleClock Kv520::sampleClock() const
{
    return decodeSampleClock(registers_[reg::rangeCode], divider_, registers_[reg::routing]);
}

ChannelPath Kv520::inputPath(int channel) const
{
    return decodeChannelPath(channel & 1, chains_.values(), registers_[reg::inputCodes], calibration_,
                             sampleClock().interleavedOn);
}

FrontEnd Kv520::frontEnd() const
{
    FrontEnd f;
    f.interleavedOn = sampleClock().interleavedOn;
    for (int c = 0; c < 2; ++c) {
        f.path[c] = inputPath(c);
        f.input[c] = channelInput(c, f.path[c]);
    }
    return f;
}

ChannelInput Kv520::channelInput(int channel, const ChannelPath& path) const
{
    if (!generatorSnapshot_) generatorSnapshot_ = std::make_shared<const Generator>(generator_);
    return ChannelInput(path, &options_.input[channel], generatorSnapshot_, chains_.values(), calibration_);
}

void Kv520::inputsMayHaveChanged(bool rewired)
{
    if (!acquisition_.recording()) return;
    actedInTime_ = true;
    const FrontEnd& run = acquisition_.frontEnd();
    const ChannelInput inputs[2] = {channelInput(0, run.path[0]), channelInput(1, run.path[1])};
    if (!rewired && inputs[0].sameGeneratorOutput(run.input[0]) && inputs[1].sameGeneratorOutput(run.input[1])) return;
    acquisition_.inputsChanged(inputs);
}

SampleMemory& Kv520::sampleMemory()
{
    acquisition_.settle(samples_);
    return samples_;
}

void Kv520::startRecording()
{
    const uint64_t now = clock_.nowUs();
    acquisition_.stop(now, samples_);
    TriggerSetup trigger = decodeTrigger(registers_, chains_.values());
    const Source& watched = options_.input[trigger.source == TriggerSource::channel2 ? 1 : 0];
    double period = watched.kind == SourceKind::generator ? generator_.periodS() : sourcePeriod(watched);
    acquisition_.startRecording(frontEnd(), sampleClock(), trigger,
                                registers_[triggerReg::postLow] | registers_[triggerReg::postHigh] << 8u, now, period,
                                samples_);
}

void Kv520::bringUpToDate() { acquisition_.advance(clock_.nowUs(), samples_); }

bool Kv520::running()
{
    bringUpToDate();
    return acquisition_.running();
}

void Kv520::setSource(int channel, const Source& source)
{
    ++stateChanges;
    options_.input[channel & 1] = source;
    inputsMayHaveChanged(true);
}

} // namespace sim
