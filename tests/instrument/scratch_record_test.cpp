// The acquisitions' scratch record: kept from one acquisition to the next, it must read as freshly made
// (every position at the centre value) after clear(), wherever the previous reads wrote.
#include <gtest/gtest.h>

#include <vector>

#include "instrument/acquisition.h"

namespace {

struct Write {
    int channel;
    int32_t first, last;
};

// Positions of channel c that do not hold the centre value.
std::vector<int32_t> offCentre(const kv::ScratchRecord& r, int c)
{
    std::vector<int32_t> found;
    for (int32_t k = kv::SampleRecord::kFirst; k <= kv::SampleRecord::kLast; ++k)
        if (r[c][k] != kv::kSampleCentre) found.push_back(k);
    return found;
}

TEST(ScratchRecord, ClearPutsTheCentreBackWhereverReadsWrote)
{
    using kv::SampleRecord;
    // rounds of reads, each followed by a clear: the record's two ends, the middle, one channel only,
    // overlapping reads in either order
    const std::vector<std::vector<Write>> rounds = {
        {{1, -505, 510}, {2, -505, 510}},
        {{1, SampleRecord::kFirst, SampleRecord::kFirst + 2}, {2, SampleRecord::kLast - 1, SampleRecord::kLast}},
        {{2, 0, 0}},
        {{1, 100, 200}, {1, -300, 150}, {1, 190, 7000}},
        {{2, 5, 9}, {2, -7, -3}}, // two separate reads: what lies between also returns to the centre
    };
    kv::ScratchRecord r;
    EXPECT_TRUE(offCentre(r, 1).empty() && offCentre(r, 2).empty()) << "a new record is all centre";
    int16_t value = 100;
    for (size_t round = 0; round < rounds.size(); ++round) {
        size_t expected[3] = {0, 0, 0};
        for (const Write& w : rounds[round]) {
            for (int32_t k = w.first; k <= w.last; ++k) r.put(w.channel, k, value);
            ++value;
        }
        for (int c = 1; c <= 2; ++c) {
            std::vector<bool> hit(SampleRecord::kLast - SampleRecord::kFirst + 1);
            for (const Write& w : rounds[round])
                if (w.channel == c)
                    for (int32_t k = w.first; k <= w.last; ++k) hit[size_t(k - SampleRecord::kFirst)] = true;
            for (bool h : hit) expected[c] += h;
            EXPECT_EQ(offCentre(r, c).size(), expected[c]) << "round " << round << " channel " << c;
        }
        r.clear();
        EXPECT_EQ(offCentre(r, 1), std::vector<int32_t>{}) << "round " << round;
        EXPECT_EQ(offCentre(r, 2), std::vector<int32_t>{}) << "round " << round;
    }
}

} // namespace
