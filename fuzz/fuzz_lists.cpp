// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric lists, driven by the input as a sequence of operations and checked against a plain
// model: add, drop the oldest, clear, read.

#include "FuzzSupport.h"
#include "UFloatList.h"
#include "UIntList.h"
#include "ZorErrors.h"

#include <QtEndian>
#include <cstring>
#include <deque>
#include <vector>

using namespace recorder;

// Each operation takes one byte for the opcode and up to eight more for its argument; near the
// input's end fewer bytes remain, so only the first of arg's bytes are filled and the rest stay
// zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIntList ints;
    TFloatList floats;
    std::deque<int64_t> intModel;
    std::vector<float> floatModel;
    for (size_t at = 0; at < size;) {
        const uint8_t op = data[at++];
        int64_t arg = 0;
        const size_t n = std::min<size_t>(8, size - at);
        std::memcpy(&arg, data + at, n);
        at += n;
        // Opcodes 0 to 4 map to add int, drop oldest ints, clear both lists, add float, and read
        // both lists.
        switch (op % 5) {
        case 0:
            FUZZ_CHECK(ints.Add(arg) == int64_t(intModel.size()));
            intModel.push_back(arg);
            break;
        case 1: {
            // C++ remainder keeps the sign, so k runs from -999 to 999; the model drops nothing
            // for k <= 0 and never more than it holds.
            const int64_t k = arg % 1000;
            ints.DropFirst(k);
            if (k > 0)
                intModel.erase(intModel.begin(),
                               intModel.begin() + std::min<int64_t>(k, int64_t(intModel.size())));
            break;
        }
        case 2:
            // Clear empties both lists and both models at once.
            ints.Clear();
            intModel.clear();
            floats.Clear();
            floatModel.clear();
            break;
        case 3: {
            float f;
            // The float takes arg's first four bytes, so any bit pattern, NaN included, can be
            // stored.
            std::memcpy(&f, &arg, 4);
            FUZZ_CHECK(floats.Add(f) == int64_t(floatModel.size()));
            floatModel.push_back(f);
            break;
        }
        default: {
            // Get refuses what lies outside the list; the model says what should be there.
            const bool inInts = arg >= 0 && arg < int64_t(intModel.size());
            const bool inFloats = arg >= 0 && arg < int64_t(floatModel.size());
            try {
                const int64_t v = ints.Get(arg);
                FUZZ_CHECK(inInts && v == intModel[size_t(arg)]);
            } catch (const EZorError&) {
                FUZZ_CHECK(!inInts);
            }
            try {
                const float v = floats.Get(arg);
                FUZZ_CHECK(inFloats && SameFloat(v, floatModel[size_t(arg)]));
            } catch (const EZorError&) {
                FUZZ_CHECK(!inFloats);
            }
        }
        }
        // Counts must match the models after every operation, and capacity may never fall below
        // the count.
        FUZZ_CHECK(ints.Count() == int64_t(intModel.size()));
        FUZZ_CHECK(ints.Capacity() >= ints.Count());
        FUZZ_CHECK(floats.Count() == int64_t(floatModel.size()));
    }
    // The final check reads stored ints through Data() rather than Get.
    for (size_t i = 0; i < intModel.size(); ++i)
        FUZZ_CHECK(ints.Data()[i].value == intModel[i]);
    return 0;
}
